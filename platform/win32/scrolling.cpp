// Windows of laid-out controls that scroll when the work area is smaller
// than their layout: at a high DPI on a small screen the proxy dialog and
// the waiting window keep every control reachable.
#include <windows.h>

#include <algorithm>

#include "platform/win32/gui.h"

namespace platform {

namespace {

// The view moves by a tenth of a page per line, as list controls do.
int lineStep(HWND window, int bar) {
    RECT client = {};
    GetClientRect(window, &client);
    const int page = bar == SB_HORZ ? client.right : client.bottom;
    return std::max(1, page / 10);
}

void scrollTo(HWND window, int bar, int position) {
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    if (!GetScrollInfo(window, bar, &info)) return;
    const int last = std::max(0, info.nMax - static_cast<int>(info.nPage) + 1);
    position = std::clamp(position, 0, last);
    const int delta = info.nPos - position;
    if (delta == 0) return;
    info.fMask = SIF_POS;
    info.nPos = position;
    SetScrollInfo(window, bar, &info, TRUE);
    ScrollWindowEx(window, bar == SB_HORZ ? delta : 0, bar == SB_VERT ? delta : 0, nullptr, nullptr, nullptr, nullptr,
                   SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

int scrollPosition(HWND window, int bar) {
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    return GetScrollInfo(window, bar, &info) ? info.nPos : 0;
}

int trackedPosition(HWND window, int bar) {
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_TRACKPOS;
    return GetScrollInfo(window, bar, &info) ? info.nTrackPos : 0;
}

}  // namespace

DWORD scrollingStyle(int clientWidth, int clientHeight, const RECT& frame, DWORD style, DWORD exStyle) {
    RECT full = {0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&full, style, FALSE, exStyle);
    const bool shrunk =
        frame.right - frame.left < full.right - full.left || frame.bottom - frame.top < full.bottom - full.top;
    return shrunk ? WS_HSCROLL | WS_VSCROLL : 0;
}

void setScrollRange(HWND window, int layoutWidth, int layoutHeight) {
    if (!(GetWindowLongW(window, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL))) return;
    // A bar shown or hidden changes the client area, and with it the other
    // bar's page: a few rounds settle it.
    for (int round = 0; round < 3; ++round) {
        RECT client = {};
        GetClientRect(window, &client);
        SCROLLINFO info = {};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE;
        info.nMax = layoutWidth - 1;
        info.nPage = static_cast<UINT>(client.right);
        SetScrollInfo(window, SB_HORZ, &info, TRUE);
        info.nMax = layoutHeight - 1;
        info.nPage = static_cast<UINT>(client.bottom);
        SetScrollInfo(window, SB_VERT, &info, TRUE);
    }
}

bool scrollMessage(HWND window, UINT message, WPARAM wParam) {
    if (message == WM_MOUSEWHEEL) {
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam);
        scrollTo(window, SB_VERT,
                 scrollPosition(window, SB_VERT) - notches * 3 * lineStep(window, SB_VERT) / WHEEL_DELTA);
        return true;
    }
    if (message != WM_HSCROLL && message != WM_VSCROLL) return false;
    const int bar = message == WM_HSCROLL ? SB_HORZ : SB_VERT;
    const int now = scrollPosition(window, bar);
    RECT client = {};
    GetClientRect(window, &client);
    const int page = bar == SB_HORZ ? client.right : client.bottom;
    switch (LOWORD(wParam)) {
    case SB_LINEUP: scrollTo(window, bar, now - lineStep(window, bar)); break;
    case SB_LINEDOWN: scrollTo(window, bar, now + lineStep(window, bar)); break;
    case SB_PAGEUP: scrollTo(window, bar, now - page); break;
    case SB_PAGEDOWN: scrollTo(window, bar, now + page); break;
    case SB_TOP: scrollTo(window, bar, 0); break;
    case SB_BOTTOM: scrollTo(window, bar, 1 << 30); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: scrollTo(window, bar, trackedPosition(window, bar)); break;
    }
    return true;
}

void scrollIntoView(HWND window, HWND control) {
    if (!control || !(GetWindowLongW(window, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL))) return;
    RECT shown = {}, client = {};
    GetWindowRect(control, &shown);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&shown), 2);
    GetClientRect(window, &client);
    // The control's far edge into sight, then its near edge, which wins for
    // a control larger than the view.
    auto shift = [](int nearEdge, int farEdge, int page) {
        const int past = std::max(0, farEdge - page);
        return nearEdge - past < 0 ? nearEdge : past;
    };
    const int right = shift(shown.left, shown.right, client.right);
    const int down = shift(shown.top, shown.bottom, client.bottom);
    if (right) scrollTo(window, SB_HORZ, scrollPosition(window, SB_HORZ) + right);
    if (down) scrollTo(window, SB_VERT, scrollPosition(window, SB_VERT) + down);
}

}  // namespace platform
