// One program at a time: a named mutex in the session, and a message-only
// window through which a later start asks this one to come forward.
#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "platform/text_rules.h"
#include "platform/win32/gui.h"

namespace platform {

namespace {

constexpr UINT kComeForward = WM_APP + 1;

// The executable's file name, letters folded: file names are caseless.
std::wstring programName() {
    const std::wstring file = programFileName();
    const Text name = lowerAscii(Text(file.begin(), file.end()));
    return std::wstring(name.begin(), name.end());
}

// The topmost window of the thread that takes input: a box or a dialog
// disables the windows below it.
BOOL CALLBACK findCurrent(HWND window, LPARAM found) {
    if (!IsWindowVisible(window) || !IsWindowEnabled(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

LRESULT CALLBACK instanceProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kComeForward) return DefWindowProcW(window, message, wParam, lParam);
    HWND current = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findCurrent, reinterpret_cast<LPARAM>(&current));
    if (current) {
        if (IsIconic(current)) ShowWindow(current, SW_RESTORE);
        SetForegroundWindow(current);
    }
    return 0;
}

}  // namespace

bool claimSingleInstance() {
    const std::wstring name = programName();
    const std::wstring windowClass = L"QuillboxInstance:" + name;
    // Held until the process ends, however it ends: the name is the claim.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, (L"Local\\quillbox:" + name).c_str());
    if (!mutex) return true;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
        WNDCLASSW instanceClass = {};
        instanceClass.lpfnWndProc = instanceProcedure;
        instanceClass.hInstance = programInstance();
        instanceClass.lpszClassName = windowClass.c_str();
        RegisterClassW(&instanceClass);
        CreateWindowExW(0, windowClass.c_str(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, programInstance(), nullptr);
        return true;
    }
    // The first start makes its window right after the mutex; give it a
    // moment when it is only starting.
    HWND first = nullptr;
    for (int i = 0; i < 25 && !(first = FindWindowExW(HWND_MESSAGE, nullptr, windowClass.c_str(), nullptr)); ++i) {
        Sleep(20);
    }
    if (first) {
        // This start is the one in the foreground, so it may hand that on.
        DWORD process = 0;
        GetWindowThreadProcessId(first, &process);
        AllowSetForegroundWindow(process);
        PostMessageW(first, kComeForward, 0, 0);
    }
    CloseHandle(mutex);
    return false;
}

}  // namespace platform
