// Shared pieces of the Win32 windows of the platform layer.
#pragma once

#include <windows.h>

#include <string>

#include "platform/dialog_layout.h"
#include "platform/platform.h"

namespace platform {

inline const wchar_t* wide(const Text& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// The executable's file name as it is, without its folder; empty when it
// cannot be read.
std::wstring programFileName();

// The executable's module: its resources hold the program icon (1).
HINSTANCE programInstance();
HICON programIcon();
// Registers a window class of the program: its icon, the arrow cursor and the
// button-face background. A class registered before counts as registered.
bool registerProgramClass(const wchar_t* name, WNDPROC procedure);

// LOGPIXELSX and LOGPIXELSY of the screen: the program is system-DPI aware,
// so these are the DPI it was started with.
void screenDpi(int& dpiX, int& dpiY);

// The label the system's message boxes give the button of a command (IDOK,
// IDCANCEL, ...), in the system's language; fallback when the system does
// not tell.
Text systemButtonLabel(int command, const Text& fallback);

// The system's message font, or the stock GUI font when the metrics cannot
// be read. Only a font made here (owned) is to be deleted.
HFONT messageFont(bool& owned);
// A visible child control at rect (pixels) in font; id -1 for none.
HWND addControl(HWND parent, DWORD exStyle, const wchar_t* className, const Text& text, DWORD style,
                const DialogRect& rect, int id, HFONT font);
// The outer rectangle of a window of style around a client area of the given
// size in pixels, centred over owner or else on the primary monitor's work
// area, and kept inside the work area of the monitor it opens on. With
// shrinkToFit a window larger than that work area is made as large as it.
RECT centredFrame(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, HWND owner, bool shrinkToFit = false);

// A window of laid-out controls whose frame centredFrame shrank to the work
// area scrolls them. scrollingStyle: the scroll bars to add to its style
// (none when the frame holds the whole client area); setScrollRange, once
// created: the bars' ranges for the layout's size; scrollMessage, from its
// procedure: handles WM_HSCROLL, WM_VSCROLL and WM_MOUSEWHEEL, false for
// other messages; scrollIntoView: brings a control into sight, as the focus
// moves to it.
DWORD scrollingStyle(int clientWidth, int clientHeight, const RECT& frame, DWORD style, DWORD exStyle);
void setScrollRange(HWND window, int layoutWidth, int layoutHeight);
bool scrollMessage(HWND window, UINT message, WPARAM wParam);
void scrollIntoView(HWND window, HWND control);

// The window behind a window handle of the platform contract, and back.
template <typename Handle>
HWND hwndOf(Handle handle) {
    return reinterpret_cast<HWND>(handle);
}
template <typename Handle>
Handle handleOf(HWND window) {
    return reinterpret_cast<Handle>(window);
}

// The foreground window when it belongs to this process, else null.
HWND foregroundWindowOfProcess();

// The start of a window procedure of ours at WM_NCCREATE: keeps the state
// that CreateWindowExW was given (lParam's creation parameter) in
// GWLP_USERDATA, where the procedure finds it for every later message.
void keepCreationState(HWND window, LPARAM createStruct);

// What a window of ours needs to know between messages.
struct WindowState {
    int dpiX = 96;
    int dpiY = 96;
    bool closeRequested = false;
    HWND self = nullptr;
    // A container's web view, told the new client size in pixels.
    void (*resized)(void* context, int width, int height) = nullptr;
    void* resizedContext = nullptr;
    // A main window's web view, told that the window became active, and
    // that it moved; both are called with viewContext.
    void (*activated)(void* context) = nullptr;
    void (*moved)(void* context) = nullptr;
    void* viewContext = nullptr;
};
WindowState* windowState(HWND window);

}  // namespace platform
