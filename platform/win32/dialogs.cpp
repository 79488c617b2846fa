// Message boxes: MessageBoxW with the owner, disabling and topmost rules.
#include <windows.h>

#include <vector>

#include "platform/platform.h"
#include "platform/win32/gui.h"

namespace platform {

namespace {

// What messageBox changed before showing the box, so that it can undo exactly that afterwards: the
// windows it disabled and the windows it took out of the topmost band.
struct SetAside {
    HWND foreground = nullptr;
    std::vector<HWND> disabled;
    std::vector<HWND> topmost;
};

// Called by EnumThreadWindows for each top-level window of the calling thread; hidden windows are
// left as they are, the foreground window keeps its input, and returning TRUE lets the enumeration
// go on.
BOOL CALLBACK setAside(HWND window, LPARAM data) {
    auto* aside = reinterpret_cast<SetAside*>(data);
    if (!IsWindowVisible(window)) return TRUE;
    if (window != aside->foreground && IsWindowEnabled(window)) {
        EnableWindow(window, FALSE);
        aside->disabled.push_back(window);
    }
    // A topmost window of ours would cover the box.
    if (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) {
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        aside->topmost.push_back(window);
    }
    return TRUE;
}

}  // namespace

// When the foreground window belongs to another program, owner is null, and every visible, enabled
// window of this thread gets disabled. flags reach MessageBoxW as its type bits unchanged, and its
// return value comes back cast to BoxAnswer.
BoxAnswer messageBox(const Text& title, const Text& text, BoxFlags flags) {
    HWND owner = foregroundWindowOfProcess();
    SetAside aside;
    aside.foreground = GetForegroundWindow();
    EnumThreadWindows(GetCurrentThreadId(), setAside, reinterpret_cast<LPARAM>(&aside));

    const int result = MessageBoxW(owner, wide(text), wide(title), static_cast<UINT>(flags));

    // Only the windows this call changed are restored, so a window that was already disabled or
    // not topmost stays that way.
    for (HWND window : aside.disabled) EnableWindow(window, TRUE);
    for (HWND window : aside.topmost) {
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return static_cast<BoxAnswer>(result);
}

}  // namespace platform
