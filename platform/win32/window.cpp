// The main window, the web view's container, and the engine side of the
// web view.
#include <windows.h>

#include <atomic>
#include <cwchar>

#include "platform/platform.h"
#include "platform/win32/gui.h"

namespace platform {

namespace {

constexpr wchar_t kMainClass[] = L"QuillboxMainWindow";
constexpr wchar_t kContainerClass[] = L"QuillboxWebViewContainer";

// The class of dialog boxes, which MessageBoxW makes.
BOOL CALLBACK closeMessageBox(HWND window, LPARAM mainWindow) {
    wchar_t name[16] = {};
    if (reinterpret_cast<HWND>(mainWindow) != window && GetClassNameW(window, name, 16) &&
        wcscmp(name, L"#32770") == 0) {
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    return TRUE;
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowState* state = windowState(window);
    switch (message) {
    case WM_NCCREATE: keepCreationState(window, lParam); break;
    case WM_CLOSE:
        // The program ends once the loop sees this; nothing is torn down
        // one by one.
        if (state) state->closeRequested = true;
        // A message box of a handler that is open meanwhile ends as if its
        // close button was used: the program ends.
        EnumThreadWindows(GetCurrentThreadId(), closeMessageBox, reinterpret_cast<LPARAM>(window));
        // Sent from another thread or process, the request is handled
        // inside GetMessageW, which would go on waiting for a posted message.
        PostMessageW(window, WM_NULL, 0, 0);
        return 0;
    case WM_ACTIVATE:
        // Keys go to the page whenever the window is active.
        if (LOWORD(wParam) != WA_INACTIVE && state && state->activated) state->activated(state->viewContext);
        break;
    case WM_MOVE:
        // Screen readers and the magnifier find the page where it is now.
        if (state && state->moved) state->moved(state->viewContext);
        break;
    case WM_SIZE:
        // The web view keeps filling its container.
        if (state && state->resized) state->resized(state->resizedContext, LOWORD(lParam), HIWORD(lParam));
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool registerClass(const wchar_t* name) { return registerProgramClass(name, windowProcedure); }

}  // namespace

MainWindow createMainWindow(const Text& title, int clientWidth, int clientHeight) {
    static const bool registered = registerClass(kMainClass);
    if (!registered) return nullptr;
    auto* state = new WindowState();
    screenDpi(state->dpiX, state->dpiY);

    const DWORD style = WS_CAPTION | WS_SYSMENU;
    const RECT frame = centredFrame(MulDiv(clientWidth, state->dpiX, 96), MulDiv(clientHeight, state->dpiY, 96), style,
                                    0, nullptr, true);
    HWND window = CreateWindowExW(0, kMainClass, wide(title), style, frame.left, frame.top, frame.right - frame.left,
                                  frame.bottom - frame.top, nullptr, nullptr, programInstance(), state);
    if (!window) {
        delete state;
        return nullptr;
    }
    state->self = window;
    // The first ShowWindow of a process takes the show request of whoever
    // started it; the program ignores that request, so the second call sets
    // the normal state it always has.
    ShowWindow(window, SW_SHOWNORMAL);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    return handleOf<MainWindow>(window);
}

void clientSize(MainWindow window, int& width, int& height) {
    width = height = 0;
    WindowState* state = windowState(hwndOf(window));
    RECT client;
    if (!state || !GetClientRect(hwndOf(window), &client)) return;
    width = MulDiv(client.right, 96, state->dpiX);
    height = MulDiv(client.bottom, 96, state->dpiY);
}

WebViewContainer createContainer(MainWindow parent, int x, int y, int width, int height) {
    static const bool registered = registerClass(kContainerClass);
    WindowState* parentState = windowState(hwndOf(parent));
    if (!registered || !parentState) return nullptr;
    auto* state = new WindowState(*parentState);
    state->closeRequested = false;
    state->resized = nullptr;
    state->resizedContext = nullptr;
    state->activated = nullptr;
    state->viewContext = nullptr;
    state->moved = nullptr;
    HWND container =
        CreateWindowExW(0, kContainerClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, MulDiv(x, state->dpiX, 96),
                        MulDiv(y, state->dpiY, 96), MulDiv(width, state->dpiX, 96), MulDiv(height, state->dpiY, 96),
                        hwndOf(parent), nullptr, programInstance(), state);
    if (!container) {
        delete state;
        return nullptr;
    }
    state->self = container;
    return handleOf<WebViewContainer>(container);
}

void runUntilClosed(MainWindow window) {
    WindowState* state = windowState(hwndOf(window));
    if (!state) return;
    MSG msg;
    while (!state->closeRequested) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got < 0) break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool closeRequested(MainWindow window) {
    WindowState* state = windowState(hwndOf(window));
    return state && state->closeRequested;
}

// The waiting window keeps its state as a WindowState too.
bool closeRequested(BusyWindow window) {
    WindowState* state = windowState(hwndOf(window));
    return state && state->closeRequested;
}

namespace {
std::atomic<DWORD> gGuiThread{0};
}

void serveEvents(int maxWaitMilliseconds) {
    gGuiThread = GetCurrentThreadId();
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(maxWaitMilliseconds), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
    }
    // Bounded, so that a stream of messages cannot keep the caller from
    // looking at its work.
    const ULONGLONG until = GetTickCount64() + 20;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (GetTickCount64() >= until) break;
    }
}

void wakeEventLoop() {
    if (gGuiThread) PostThreadMessageW(gGuiThread, WM_NULL, 0, 0);
}

}  // namespace platform
