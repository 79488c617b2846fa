// The window shown while the program waits for something the user may give
// up on: a text, a marquee progress bar, and Cancel.
#include <windows.h>
#include <commctrl.h>

#include "platform/dialog_layout.h"
#include "platform/platform.h"
#include "platform/win32/gui.h"

namespace platform {

namespace {

constexpr wchar_t kClassName[] = L"QuillboxBusyWindow";

struct BusyState {
    WindowState window;  // first: closeRequested reads it as a WindowState
    HWND cancel = nullptr;
    HFONT font = nullptr;
    bool ownedFont = false;
    WNDPROC buttonProcedure = nullptr;
};

BusyState* busyState(HWND window) { return reinterpret_cast<BusyState*>(windowState(window)); }

// Escape from the button, which holds the focus; the window's own procedure
// sees the key when nothing has it.
LRESULT CALLBACK cancelButtonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = GetParent(button);
    BusyState* state = busyState(window);
    if (message == WM_KEYDOWN && (wParam == VK_ESCAPE || wParam == VK_RETURN)) {
        PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        return 0;
    }
    return state && state->buttonProcedure ? CallWindowProcW(state->buttonProcedure, button, message, wParam, lParam)
                                           : DefWindowProcW(button, message, wParam, lParam);
}

LRESULT CALLBACK busyProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    BusyState* state = busyState(window);
    if (scrollMessage(window, message, wParam)) return 0;
    switch (message) {
    case WM_NCCREATE: keepCreationState(window, lParam); break;
    case WM_COMMAND:
        if (LOWORD(wParam) != IDCANCEL) break;
        [[fallthrough]];
    case WM_CLOSE:
        if (state) state->window.closeRequested = true;
        // Sent from another thread or process, the request is handled inside
        // the wait for messages, which goes on waiting for a posted one.
        PostMessageW(window, WM_NULL, 0, 0);
        return 0;  // destroyed by closeBusyWindow
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE && state) {
            state->window.closeRequested = true;
            return 0;
        }
        break;
    case WM_ACTIVATE:
        // The focus goes back to Cancel whenever the window comes to the front.
        if (LOWORD(wParam) != WA_INACTIVE && state && state->cancel) {
            SetFocus(state->cancel);
            return 0;
        }
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

BusyWindow showBusyWindow(const Text& title, const Text& text) {
    static const bool registered = registerProgramClass(kClassName, busyProcedure);
    if (!registered) return nullptr;
    auto* state = new BusyState();
    screenDpi(state->window.dpiX, state->window.dpiY);
    const BusyWindowLayout layout = busyWindowLayout(state->window.dpiX, state->window.dpiY);

    // A title bar with the close button, which cancels, centred on the whole
    // primary screen as the input dialog without an owner is.
    const DWORD style = WS_CAPTION | WS_SYSMENU;
    const RECT frame = centredFrame(layout.innerWidth, layout.innerHeight, style, 0, nullptr, true);
    const DWORD scrolling = scrollingStyle(layout.innerWidth, layout.innerHeight, frame, style, 0);
    HWND window =
        CreateWindowExW(0, kClassName, wide(title), style | scrolling, frame.left, frame.top, frame.right - frame.left,
                        frame.bottom - frame.top, nullptr, nullptr, programInstance(), state);
    if (!window) {
        delete state;
        return nullptr;
    }
    state->window.self = window;
    state->font = messageFont(state->ownedFont);
    addControl(window, 0, L"STATIC", text, SS_LEFT | SS_NOPREFIX, layout.text, -1, state->font);
    HWND progress = addControl(window, 0, PROGRESS_CLASSW, Text(), PBS_MARQUEE, layout.progress, -1, state->font);
    if (progress) SendMessageW(progress, PBM_SETMARQUEE, TRUE, 30);
    state->cancel = addControl(window, 0, L"BUTTON", systemButtonLabel(IDCANCEL, u"Cancel"), BS_PUSHBUTTON | WS_TABSTOP,
                               layout.cancel, IDCANCEL, state->font);
    if (state->cancel) {
        state->buttonProcedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(state->cancel, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(cancelButtonProcedure)));
    }
    setScrollRange(window, layout.innerWidth, layout.innerHeight);
    // The first ShowWindow of a process takes the show request of whoever
    // started it, which the program ignores.
    ShowWindow(window, SW_SHOWNORMAL);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    SetForegroundWindow(window);
    if (state->cancel) {
        SetFocus(state->cancel);
        scrollIntoView(window, state->cancel);
    }
    return handleOf<BusyWindow>(window);
}

// The window class and the common controls are ready from the start.
void prepareBusyWindow() {}

void closeBusyWindow(BusyWindow window) {
    BusyState* state = busyState(hwndOf(window));
    if (!state) return;
    DestroyWindow(hwndOf(window));
    if (state->ownedFont) DeleteObject(state->font);
    delete state;
}

}  // namespace platform
