// The proxy input dialog: a tool window of plain controls, sized to its
// message, with Return and Escape in its accelerator table.
#include <windows.h>

#include <string>

#include "platform/dialog_layout.h"
#include "platform/platform.h"
#include "platform/win32/gui.h"

namespace platform {

namespace {

constexpr wchar_t kClassName[] = L"QuillboxInputDialog";
constexpr int kOkButton = 1;
constexpr int kCancelButton = 2;
constexpr WORD kEscapeCommand = 32767;
constexpr WORD kReturnCommand = 32768;
constexpr LPARAM kMaxEntryLength = 1048576;

struct DialogState {
    HWND edit = nullptr;
    DialogOutcome outcome;
};

void finish(DialogState* state, bool accepted) {
    if (!state->outcome.settle(accepted) || !accepted) return;
    const int length = GetWindowTextLengthW(state->edit);
    std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(state->edit, &buffer[0], length + 1);
    state->outcome.text =
        Text(reinterpret_cast<const char16_t*>(buffer.data()), static_cast<size_t>(got > 0 ? got : 0));
}

LRESULT CALLBACK dialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (scrollMessage(window, message, wParam)) return 0;
    switch (message) {
    case WM_NCCREATE: keepCreationState(window, lParam); break;
    case WM_COMMAND:
        if (!state) break;
        switch (LOWORD(wParam)) {
        case kOkButton:
        case kReturnCommand: finish(state, true); return 0;
        case kCancelButton:
        case kEscapeCommand: finish(state, false); return 0;
        }
        break;
    case WM_CLOSE:
        if (state) finish(state, false);
        // A close request sent from another thread or process is handled
        // inside GetMessageW, which goes on waiting for a posted message.
        PostMessageW(window, WM_NULL, 0, 0);
        return 0;  // destroyed by inputDialog once its loop has ended
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool registerClass() {
    static const bool registered = registerProgramClass(kClassName, dialogProcedure);
    return registered;
}

// DrawTextW with DT_CALCRECT | DT_WORDBREAK at the width the static text
// will wrap at, in the font it will use.
int measureMessage(HFONT font, const Text& message, int widthPixels) {
    HDC screen = GetDC(nullptr);
    if (!screen) return 0;
    HGDIOBJ previous = SelectObject(screen, font);
    RECT rect = {0, 0, widthPixels, 0};
    DrawTextW(screen, wide(message), -1, &rect, DT_CALCRECT | DT_WORDBREAK);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    return rect.bottom - rect.top;
}

void addControls(HWND dialog, const InputDialogLayout& layout, const Text& message, const Text& defaultText, HFONT font,
                 DialogState& state) {
    addControl(dialog, 0, L"STATIC", message, SS_LEFT | SS_NOPREFIX, layout.message, -1, font);
    state.edit = addControl(dialog, WS_EX_CLIENTEDGE, L"EDIT", defaultText, ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP,
                            layout.edit, 3, font);
    SendMessageW(state.edit, EM_LIMITTEXT, kMaxEntryLength, 0);
    // Labelled as the system labels its own message boxes' buttons.
    addControl(dialog, 0, L"BUTTON", systemButtonLabel(IDOK, u"OK"), BS_PUSHBUTTON | WS_TABSTOP, layout.ok, kOkButton,
               font);
    addControl(dialog, 0, L"BUTTON", systemButtonLabel(IDCANCEL, u"Cancel"), BS_PUSHBUTTON | WS_TABSTOP, layout.cancel,
               kCancelButton, font);
}

// The accelerators come before the focused control, so Return confirms even
// on the Cancel button and Escape cancels from the edit field. The dialog
// manager then gives the keys a dialog box has: Tab and Shift+Tab between the
// controls, Space on a focused button. Returns false when WM_QUIT arrived,
// with its exit code in quitCode.
bool waitForOutcome(HWND dialog, const DialogState& state, int& quitCode) {
    ACCEL keys[2] = {{FVIRTKEY, VK_ESCAPE, kEscapeCommand}, {FVIRTKEY, VK_RETURN, kReturnCommand}};
    HACCEL accelerators = CreateAcceleratorTableW(keys, 2);
    bool quit = false;
    MSG msg;
    HWND focused = nullptr;
    while (!state.outcome.done) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            break;
        }
        if (got < 0) break;
        if (!(accelerators && TranslateAcceleratorW(dialog, accelerators, &msg)) && !IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // A dialog larger than the screen follows the focus as Tab moves it.
        if (GetFocus() != focused) {
            focused = GetFocus();
            if (focused && GetParent(focused) == dialog) scrollIntoView(dialog, focused);
        }
    }
    if (accelerators) DestroyAcceleratorTable(accelerators);
    return !quit;
}

}  // namespace

Text inputDialog(const Text& title, const Text& message, int width, const Text& defaultText, const Text& cancelValue) {
    HWND owner = foregroundWindowOfProcess();
    if (owner) EnableWindow(owner, FALSE);

    bool ownedFont = false;
    HFONT font = messageFont(ownedFont);
    int dpiX = 96, dpiY = 96;
    screenDpi(dpiX, dpiY);
    const InputDialogLayout layout =
        inputDialogLayout(width, measureMessage(font, message, inputDialogTextWidth(width, dpiX)), dpiX, dpiY);

    // A title bar and nothing else: no system menu, no buttons in it, no
    // sizing border; a tool window has no taskbar button.
    const DWORD style = WS_POPUP | WS_CAPTION;
    const DWORD exStyle = WS_EX_TOOLWINDOW;
    const RECT frame = centredFrame(layout.innerWidth, layout.innerHeight, style, exStyle, owner, true);
    const DWORD scrolling = scrollingStyle(layout.innerWidth, layout.innerHeight, frame, style, exStyle);
    DialogState state;
    HWND dialog = registerClass() ? CreateWindowExW(exStyle, kClassName, wide(u"   " + title), style | scrolling,
                                                    frame.left, frame.top, frame.right - frame.left,
                                                    frame.bottom - frame.top, owner, nullptr, programInstance(), &state)
                                  : nullptr;
    if (!dialog) {
        if (owner) EnableWindow(owner, TRUE);
        if (ownedFont) DeleteObject(font);
        return cancelValue;
    }
    addControls(dialog, layout, message, defaultText, font, state);
    setScrollRange(dialog, layout.innerWidth, layout.innerHeight);
    ShowWindow(dialog, SW_SHOWNORMAL);
    SetForegroundWindow(dialog);
    SetFocus(state.edit);

    int quitCode = 0;
    const bool quit = !waitForOutcome(dialog, state, quitCode);

    // The owner takes the activation back before the dialog goes, so that no
    // other program's window comes to the front in between.
    if (owner) {
        EnableWindow(owner, TRUE);
        SetActiveWindow(owner);
    }
    DestroyWindow(dialog);
    if (ownedFont) DeleteObject(font);
    if (quit) PostQuitMessage(quitCode);
    return state.outcome.result(cancelValue);
}

}  // namespace platform
