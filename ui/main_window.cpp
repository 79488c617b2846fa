#include "ui/main_window.h"

#include <algorithm>
#include <string>

#include "base/catalogue.h"
#include "base/startup_marks.h"
#include "setup/activity.h"
#include "setup/links.h"
#include "ui/assemble_page.h"
#include "ui/bridge.h"
#include "ui/live_work.h"
#include "ui/webview_host.h"

namespace {

// The figures a page shows under its busy dots: phase 0 downloading, 1
// checking; the size is -1 when the server announced none. Then the whole
// seconds until a further attempt starts (-1 while none waits), that
// attempt's number and the most there can be, and how often the server has
// sent the whole file again.
std::string progressScript(const SetupActivity& activity) {
    const TransferControl& transfer = activity.transfer;
    const int phase = activity.phase == SetupPhase::Checking ? 1 : 0;
    const int64_t pauseEnds = transfer.pauseEndsMs;
    const int64_t retryIn = pauseEnds == 0 ? -1 : std::max<int64_t>(1, (pauseEnds - steadyMilliseconds() + 999) / 1000);
    return "window.setupProgress && setupProgress(" + std::to_string(phase) + "," +
           std::to_string(transfer.received.load()) + "," + std::to_string(transfer.total.load()) + "," +
           std::to_string(retryIn) + "," + std::to_string(transfer.attempt.load()) + "," +
           std::to_string(ResumeAttempts + 1) + "," + std::to_string(transfer.startOvers.load()) + ");";
}

}  // namespace

void runMainWindow(const Text& updateList, const Text& languageCode) {
    platform::MainWindow window = platform::createMainWindow(localizedMessage(u"winHeader"), 800, 600);
    markStartup("main window created");
    const Text page = assemblePage(updateList, languageCode);
    markStartup("page assembled");
    int width = 0, height = 0;
    platform::clientSize(window, width, height);
    // Without a host (no web view library, or the engine failed) the window
    // stays empty and still closes normally.
    std::unique_ptr<WebViewHost> host = WebViewHost::create(window, 0, 0, width, height, false);
    markStartup("web view created");
    // A setup's download and check run while the window goes on serving: the
    // page shows the progress, and closing the window cancels them.
    WebViewHost* shown = host.get();
    SetupSession session([window, shown](const std::function<void()>& work, SetupActivity& activity) {
        serveWindowWhile(window, work, activity,
                         [shown](const SetupActivity& now) { shown->eval(progressScript(now)); });
    });
    if (host) {
        // The window only ever shows this page; web and mail links that would
        // leave it go to the default browser instead.
        host->holdPage(openLink);
        bindBridge(*host, session);
        host->setPage(page);
        markStartup("page set");
    }
    platform::runUntilClosed(window);
}
