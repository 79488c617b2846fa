/*
 * Helpers shared by the platform's Win32 windows: the program's module, icon and file name, the
 * screen DPI, the system's message font and button labels, class registration, child controls and
 * centred frames. A window's state pointer goes into GWLP_USERDATA through keepCreationState at
 * WM_NCCREATE, and windowState reads it back for later messages. registerProgramClass builds its
 * classes on programInstance and programIcon.
 */
#include "platform/win32/gui.h"

#include <algorithm>

namespace platform {

std::wstring programFileName() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // GetModuleFileNameW truncates a path that does not fit, so n reaching MAX_PATH gives an empty
    // name rather than a cut one.
    if (n == 0 || n >= MAX_PATH) return std::wstring();
    const std::wstring full(path, n);
    // With no separator, find_last_of returns npos, and npos + 1 wraps to 0, which keeps the whole
    // string.
    return full.substr(full.find_last_of(L"\\/") + 1);
}

HINSTANCE programInstance() { return GetModuleHandleW(nullptr); }

HICON programIcon() {
    // Loaded on the first call and kept for every later one; null when the module has no resource
    // 1.
    static HICON icon = LoadIconW(programInstance(), MAKEINTRESOURCEW(1));
    return icon;
}

void screenDpi(int& dpiX, int& dpiY) {
    HDC screen = GetDC(nullptr);
    // Either axis falls back to 96 when no screen DC is available or the DC reports a value of
    // zero or less.
    dpiX = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    dpiY = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    if (dpiX <= 0) dpiX = 96;
    if (dpiY <= 0) dpiY = 96;
}

Text systemButtonLabel(int command, const Text& fallback) {
    // user32 exports the message boxes' own strings, indexed by command - 1,
    // but the SDK headers do not all declare it.
    using GetString = const wchar_t*(WINAPI*)(UINT);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto getString =
        user32 ? reinterpret_cast<GetString>(reinterpret_cast<void*>(GetProcAddress(user32, "MB_GetString"))) : nullptr;
    const wchar_t* label = getString && command > 0 ? getString(static_cast<UINT>(command - 1)) : nullptr;
    // Some implementations hand out the string inside the resource table,
    // where no zero ends it but the next string's length (a small number)
    // follows; the system's own labels have at most 15 characters.
    Text text;
    // Stops at the first unit below 0x20, which covers both the ending zero and the next string's
    // length, or after 15 units; an empty result, a null label included, gives fallback.
    for (size_t i = 0; label && i < 15 && label[i] >= 0x20; ++i) text.push_back(static_cast<char16_t>(label[i]));
    return text.empty() ? fallback : text;
}

HWND foregroundWindowOfProcess() {
    HWND window = GetForegroundWindow();
    if (!window) return nullptr;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // A foreground window of another program yields null, so callers never make it an owner or
    // disable it.
    return process == GetCurrentProcessId() ? window : nullptr;
}

WindowState* windowState(HWND window) {
    // Zero until keepCreationState has stored a pointer, since the slot starts out empty.
    return window ? reinterpret_cast<WindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA)) : nullptr;
}

bool registerProgramClass(const wchar_t* name, WNDPROC procedure) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = programInstance();
    windowClass.hIcon = programIcon();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour index plus one is how a class brush names that colour.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    // A class already registered under this name counts as success, so callers can register again
    // without checking first.
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HFONT messageFont(bool& owned) {
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) {
        if (HFONT font = CreateFontIndirectW(&metrics.lfMessageFont)) {
            owned = true;
            return font;
        }
    }
    // owned is set on every path, so the caller always knows whether to delete the font.
    owned = false;
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

HWND addControl(HWND parent, DWORD exStyle, const wchar_t* className, const Text& text, DWORD style,
                const DialogRect& rect, int id, HFONT font) {
    HWND control = CreateWindowExW(exStyle, className, wide(text), WS_CHILD | WS_VISIBLE | style, rect.x, rect.y,
                                   rect.width, rect.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   programInstance(), nullptr);
    // FALSE: a control just created needs no redraw for its font.
    if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

RECT centredFrame(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, HWND owner, bool shrinkToFit) {
    RECT frame = {0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    // The work area of the monitor the window opens on: the owner's, or the
    // primary one; the taskbar is not part of it.
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    const HMONITOR handle =
        owner ? MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY) : MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
    // Used whole when the monitor's information cannot be read.
    RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (GetMonitorInfoW(handle, &monitor)) work = monitor.rcWork;
    int outerWidth = frame.right - frame.left;
    int outerHeight = frame.bottom - frame.top;
    if (shrinkToFit) {
        outerWidth = std::min<int>(outerWidth, work.right - work.left);
        outerHeight = std::min<int>(outerHeight, work.bottom - work.top);
    }
    RECT area = work;
    // Centred over the owner's outer rectangle, its frame included.
    if (owner) GetWindowRect(owner, &area);
    int left = area.left + (area.right - area.left - outerWidth) / 2;
    int top = area.top + (area.bottom - area.top - outerHeight) / 2;
    // Never past the work area's far edges, and never before its near ones.
    left = std::max<int>(work.left, std::min<int>(left, work.right - outerWidth));
    top = std::max<int>(work.top, std::min<int>(top, work.bottom - outerHeight));
    return {left, top, left + outerWidth, top + outerHeight};
}

// createStruct must be the lParam of WM_NCCREATE or WM_CREATE; the creation parameter is stored as
// given, and what it points to must outlive the window.
void keepCreationState(HWND window, LPARAM createStruct) {
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(createStruct)->lpCreateParams));
}

}  // namespace platform
