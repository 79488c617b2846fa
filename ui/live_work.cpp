#include "ui/live_work.h"

#include <atomic>
#include <chrono>
#include <thread>

void serveWindowWhile(platform::MainWindow window, const std::function<void()>& work, SetupActivity& activity,
                      const std::function<void(const SetupActivity&)>& show) {
    using Clock = std::chrono::steady_clock;
    if (platform::closeRequested(window)) activity.transfer.cancel = true;
    if (activity.cancelled()) return;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
        platform::wakeEventLoop();
    });
    Clock::time_point shown = Clock::now() - std::chrono::seconds(1);
    while (!done) {
        if (platform::closeRequested(window)) activity.transfer.cancel = true;
        if (show && Clock::now() - shown >= std::chrono::milliseconds(200)) {
            show(activity);
            shown = Clock::now();
        }
        platform::serveEvents(100);
    }
    worker.join();
    // A close served in the same turn in which the work ended is seen only
    // here; after it nothing may start.
    if (platform::closeRequested(window)) activity.transfer.cancel = true;
}
