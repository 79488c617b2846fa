#include "tests/support/scripted_gui.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace scripted {

std::deque<platform::BoxAnswer> boxAnswers;
std::deque<Text> dialogAnswers;
std::vector<Box> boxes;
std::vector<Prompt> prompts;
std::function<void()> whileBoxShown;
std::atomic<bool> closeRequest{false};
std::atomic<bool> closeOnWake{false};

namespace {
std::mutex wakeLock;
std::condition_variable wakeSignal;
bool woken = false;
}  // namespace

std::vector<std::pair<Text, Text>> busyWindows;
int openBusyWindows = 0;
bool cancelBusyWindow = false;

void reset() {
    busyWindows.clear();
    openBusyWindows = 0;
    cancelBusyWindow = false;
    closeRequest = false;
    closeOnWake = false;
    whileBoxShown = nullptr;
    boxAnswers.clear();
    dialogAnswers.clear();
    boxes.clear();
    prompts.clear();
}

}  // namespace scripted

namespace platform {

BoxAnswer messageBox(const Text& title, const Text& text, BoxFlags flags) {
    scripted::boxes.push_back({title, text, static_cast<unsigned>(flags)});
    if (scripted::whileBoxShown) scripted::whileBoxShown();
    if (scripted::boxAnswers.empty()) return BoxAnswer::NotShown;
    const BoxAnswer answer = scripted::boxAnswers.front();
    scripted::boxAnswers.pop_front();
    return answer;
}

Text inputDialog(const Text& title, const Text& message, int width, const Text& defaultText, const Text& cancelValue) {
    scripted::prompts.push_back({title, message, width, defaultText, cancelValue});
    if (scripted::dialogAnswers.empty()) return cancelValue;
    Text answer = scripted::dialogAnswers.front();
    scripted::dialogAnswers.pop_front();
    return answer;
}

// No display: there is no main window, and waiting for it to close returns
// at once, so a flow that reaches the window ends there.
MainWindow createMainWindow(const Text&, int, int) { return nullptr; }
void clientSize(MainWindow, int& width, int& height) { width = height = 0; }
WebViewContainer createContainer(MainWindow, int, int, int, int) { return nullptr; }
std::unique_ptr<WebViewEngine> createWebViewEngine(WebViewContainer, bool) { return nullptr; }
void runUntilClosed(MainWindow) {}

namespace {
int gBusyWindowStandIn;  // its address stands for the waiting window
const BusyWindow gBusyWindow = reinterpret_cast<BusyWindow>(&gBusyWindowStandIn);
}  // namespace

BusyWindow showBusyWindow(const Text& title, const Text& text) {
    scripted::busyWindows.emplace_back(title, text);
    ++scripted::openBusyWindows;
    return gBusyWindow;
}

void prepareBusyWindow() {}

bool claimSingleInstance() { return true; }

void closeBusyWindow(BusyWindow window) {
    if (window == gBusyWindow) --scripted::openBusyWindows;
}

bool closeRequested(MainWindow) { return scripted::closeRequest.load(); }

// Before a waiting window shows, a close request is the main window's.
bool closeRequested(BusyWindow window) {
    return window == gBusyWindow ? scripted::cancelBusyWindow : scripted::closeRequest.load();
}

// Nothing to serve: a wait for the next wake, or for the time to pass.
void serveEvents(int milliseconds) {
    std::unique_lock<std::mutex> lock(scripted::wakeLock);
    scripted::wakeSignal.wait_for(lock, std::chrono::milliseconds(milliseconds), [] { return scripted::woken; });
    scripted::woken = false;
}

void wakeEventLoop() {
    if (scripted::closeOnWake) scripted::closeRequest = true;
    {
        std::lock_guard<std::mutex> lock(scripted::wakeLock);
        scripted::woken = true;
    }
    scripted::wakeSignal.notify_all();
}

}  // namespace platform
