#include "app/update_list_loop.h"

#include <chrono>
#include <future>
#include <thread>

#include "app/proxy_question.h"
#include "base/catalogue.h"
#include "base/message_box.h"
#include "base/startup_marks.h"
#include "base/values.h"
#include "net/failure_cause.h"
#include "net/update_list.h"
#include "platform/text_rules.h"

namespace {

// How long an attempt may take before the user is shown that the program is
// busy: long enough that a quick answer shows nothing at all.
constexpr auto kBusyWindowDelay = std::chrono::milliseconds(500);

}  // namespace

std::optional<Text> fetchUpdateListWhileWaiting(TransferReport* report) {
    TransferControl control;
    std::promise<Text> promise;
    std::future<Text> result = promise.get_future();
    const auto started = std::chrono::steady_clock::now();
    // The attempt reads only values that nothing changes while it runs.
    std::thread worker([&] {
        promise.set_value(fetchUpdateList(&control));
        platform::wakeEventLoop();
    });
    // The windows' set-up, which the main window needs right after a quick
    // list as well, runs while the list is on its way instead of before it;
    // the waiting window still shows when its time after the request comes.
    platform::prepareBusyWindow();
    markStartup("windows set up");
    platform::BusyWindow window = nullptr;
    if (result.wait_until(started + kBusyWindowDelay) != std::future_status::ready) {
        window = platform::showBusyWindow(MessageBoxTitle, localizedMessage(u"loadingList"));
        while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            if (platform::closeRequested(window)) {
                control.cancel = true;
                break;
            }
            platform::serveEvents(100);
        }
    }
    worker.join();
    platform::closeBusyWindow(window);
    if (report) *report = control.report;
    if (control.cancel) return std::nullopt;
    return result.get();
}

std::optional<Text> runUpdateListLoop() {
    for (;;) {
        TransferReport report;
        const std::optional<Text> fetched = fetchUpdateListWhileWaiting(&report);
        // Giving up while the list loads is the No of the questions below.
        if (!fetched) return std::nullopt;
        const Text& list = *fetched;
        BoxAnswer answer;
        if (list.empty()) {
            answer = showMessageBox(MessageBoxTitle,
                                    withCause(localizedMessage(u"errUpdateJson", u"<url>", UpdateListUrl),
                                              updateListFailureCause(list, report)),
                                    BoxFlags::YesNoError);
        } else {
            const Text trimmed = platform::trimSpaces(list);
            if (!trimmed.empty() && trimmed[0] == u'{') return list;
            answer = showMessageBox(MessageBoxTitle,
                                    withCause(localizedMessage(u"errUpdateValid", u"<extract>", rejectedExtract(list)),
                                              updateListFailureCause(list, report)),
                                    BoxFlags::YesNoError);
        }
        if (answer != BoxAnswer::Yes) return std::nullopt;
        askProxySettings();
    }
}
