// Opens the platform layer's message box and input dialog as the program
// does, optionally among windows of its own, and prints what they returned
// as JSON; the GUI tests answer them with xdotool and look at the windows
// with the probe meanwhile. Also reports the language the thread locale
// gives, and holds a file open as another program may.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/catalogue.h"
#include "base/language.h"
#include "base/values.h"
#include "net/http_transfer.h"
#include "platform/platform.h"
#include "setup/activity.h"
#include "ui/live_work.h"
#include "ui/webview_host.h"

namespace {

Text arg(const wchar_t* text) {
    // "\r" written as backslash and r stands for a carriage return.
    Text out;
    for (const wchar_t* p = text; *p; ++p) {
        if (p[0] == L'\\' && p[1] == L'r') {
            out += u'\r';
            ++p;
        } else {
            out += static_cast<char16_t>(*p);
        }
    }
    return out;
}

HWND testWindow(const wchar_t* title, DWORD exStyle, int x) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        windowClass.lpszClassName = L"QuillboxTestWindow";
        RegisterClassW(&windowClass);
        registered = true;
    }
    HWND window = CreateWindowExW(exStyle, L"QuillboxTestWindow", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, 100, 300,
                                  200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    UpdateWindow(window);
    return window;
}

void settle() {
    MSG msg;
    for (int i = 0; i < 20; ++i) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(10);
    }
}

// The class settings of a window, read inside its own process (Wine gives
// other processes none of them).
nlohmann::json classSettings(HWND window) {
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    return {{"icon", GetClassLongPtrW(window, GCLP_HICON) != 0},
            {"icon_is_program_icon", reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON)) ==
                                         LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1))},
            {"arrow_cursor", reinterpret_cast<HCURSOR>(GetClassLongPtrW(window, GCLP_HCURSOR)) == arrow},
            {"background", static_cast<long long>(GetClassLongPtrW(window, GCLP_HBRBACKGROUND))},
            {"button_face_brush", COLOR_BTNFACE + 1}};
}

void print(const nlohmann::json& value) {
    std::fputs((value.dump() + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Where a shown window lies, the work area of the monitor it is on, and
// whether it scrolls.
nlohmann::json placementOf(HWND window) {
    RECT frame = {};
    GetWindowRect(window, &frame);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    SCROLLBARINFO bar = {};
    bar.cbSize = sizeof bar;
    const bool vertical = GetScrollBarInfo(window, OBJID_VSCROLL, &bar) && !(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE);
    return {{"window", {frame.left, frame.top, frame.right, frame.bottom}},
            {"work", {work.left, work.top, work.right, work.bottom}},
            {"scrolls", (GetWindowLongW(window, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)) != 0},
            {"vertical_bar_shown", vertical}};
}

// The focused control of a window's thread: its id, and its rectangle in
// the window's client coordinates beside the client area's size.
nlohmann::json focusOf(HWND window) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) || !info.hwndFocus) return nullptr;
    RECT shown = {}, client = {};
    GetWindowRect(info.hwndFocus, &shown);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&shown), 2);
    GetClientRect(window, &client);
    return {{"id", GetDlgCtrlID(info.hwndFocus)},
            {"rect", {shown.left, shown.top, shown.right, shown.bottom}},
            {"client", {client.right, client.bottom}}};
}

// Waits on a thread of its own for a window of the class to appear, prints
// where it lies at once, for a test that must find it while it is open, and
// then each move of the focus until it is gone.
class ClassWatcher {
public:
    explicit ClassWatcher(const wchar_t* className)
        : thread_([this, className] {
              HWND window = nullptr;
              for (int i = 0; i < 3000 && !window; ++i) {
                  HWND found = FindWindowW(className, nullptr);
                  if (found && IsWindowVisible(found)) {
                      window = found;
                      settings_ = classSettings(window);
                      placement_ = placementOf(window);
                      print({{"shown", placement_}});
                  } else {
                      Sleep(10);
                  }
              }
              nlohmann::json focused;
              for (int i = 0; i < 6000 && window && IsWindow(window); ++i) {
                  const nlohmann::json now = focusOf(window);
                  if (now != focused && !now.is_null()) print({{"focus", now}});
                  focused = now;
                  Sleep(10);
              }
          }) {}
    nlohmann::json settings() {
        if (thread_.joinable()) thread_.join();
        return settings_;
    }
    nlohmann::json placement() {
        if (thread_.joinable()) thread_.join();
        return placement_;
    }

private:
    nlohmann::json settings_;
    nlohmann::json placement_;
    std::thread thread_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    platform::initComAndControls();
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    const Text title = u"quillbox Setup Selection Tool";

    if (mode == L"language") {
        setProcessValues(u"https://example.invalid/update.json");
        fillCatalogue();
        print({{"locale", platform::threadLocale()},
               {"code", platform::textToUtf8(systemLanguageCode())},
               {"winHeader", platform::textToUtf8(localizedMessage(u"winHeader"))}});
        return 0;
    }

    // Windows of our own: an owner in front, another window, a topmost one.
    HWND other = nullptr, topmost = nullptr, owner = nullptr;
    if (mode == L"box-among-windows" || mode == L"input-with-owner") {
        other = testWindow(L"Other window", 0, 20);
        topmost = testWindow(L"Topmost window", WS_EX_TOPMOST, 340);
        owner = testWindow(L"Owner window", 0, 660);
        SetForegroundWindow(owner);
        settle();
    }
    auto windowsAfter = [&](nlohmann::json out) {
        if (owner) {
            out["owner_enabled"] = IsWindowEnabled(owner) != 0;
            out["other_enabled"] = IsWindowEnabled(other) != 0;
            out["topmost_topmost"] = (GetWindowLongW(topmost, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
            out["owner_foreground"] = GetForegroundWindow() == owner;
        }
        return out;
    };

    if ((mode == L"box" || mode == L"box-among-windows") && argc >= 4) {
        const int result = static_cast<int>(
            platform::messageBox(title, arg(argv[3]), static_cast<platform::BoxFlags>(_wtoi(argv[2]))));
        print(windowsAfter({{"result", result}}));
        return 0;
    }
    if ((mode == L"input" || mode == L"input-with-owner") && argc >= 5) {
        ClassWatcher watcher(L"QuillboxInputDialog");
        const Text result =
            platform::inputDialog(u"Enter proxy server", arg(argv[3]), _wtoi(argv[2]), arg(argv[4]), u"-1");
        print(windowsAfter({{"result", platform::textToUtf8(result)},
                            {"class", watcher.settings()},
                            {"placement", watcher.placement()}}));
        return 0;
    }
    if (mode == L"busy" && argc >= 3) {
        // The waiting window until its close request.
        ClassWatcher watcher(L"QuillboxBusyWindow");
        platform::BusyWindow window = platform::showBusyWindow(title, arg(argv[2]));
        for (int i = 0; i < 6000 && !platform::closeRequested(window); ++i) platform::serveEvents(10);
        const bool closed = platform::closeRequested(window);
        platform::closeBusyWindow(window);
        print({{"closed", closed}, {"placement", watcher.placement()}});
        return 0;
    }
    if (mode == L"hold" && argc >= 4) {
        // Holds a file open with no sharing, as another program may, for the
        // given seconds.
        HANDLE file = CreateFileW(argv[2], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        print({{"held", file != INVALID_HANDLE_VALUE}});
        Sleep(static_cast<DWORD>(_wtoi(argv[3])) * 1000);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        return 0;
    }
    if (mode == L"webview") {
        // Whether a web view can be made in a window.
        platform::MainWindow window = platform::createMainWindow(u"Web view window", 800, 600);
        const bool created = WebViewHost::create(window, 0, 0, 800, 600, false) != nullptr;
        print({{"created", created}});
        return 0;
    }
    if (mode == L"main-window") {
        // The main window as runMainWindow opens it, with its container.
        platform::MainWindow window = platform::createMainWindow(u"Main window", 800, 600);
        int width = 0, height = 0;
        platform::clientSize(window, width, height);
        platform::WebViewContainer container = platform::createContainer(window, 0, 0, width, height);
        const nlohmann::json settings = classSettings(reinterpret_cast<HWND>(window));
        const nlohmann::json placed = placementOf(reinterpret_cast<HWND>(window));
        platform::runUntilClosed(window);
        print({{"client", {width, height}},
               {"container", container != nullptr},
               {"class", settings},
               {"placement", placed}});
        return 0;
    }
    if (mode == L"live-download" && argc >= 4) {
        // A download beside the main window, as the setup handler runs one:
        // the window is served meanwhile, and closing it cancels the transfer.
        platform::MainWindow window = platform::createMainWindow(u"Main window", 800, 600);
        const Text path = arg(argv[3]);
        SetupActivity activity;
        int downloaded = 0;
        int shown = 0;
        serveWindowWhile(
            window, [&] { downloaded = downloadToFile(arg(argv[2]), path, &activity.transfer); }, activity,
            [&](const SetupActivity&) { ++shown; });
        print(
            {{"downloaded", downloaded},
             {"cancelled", activity.cancelled()},
             {"shown", shown > 0},
             {"file", GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.c_str())) != INVALID_FILE_ATTRIBUTES}});
        return 0;
    }
    std::fputs(
        "usage: box|box-among-windows <flags> <text> | input|input-with-owner <width> <message> <default>"
        " | main-window | live-download <url> <path> | webview | language\n",
        stderr);
    return 2;
}
