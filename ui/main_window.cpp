#include "ui/main_window.h"

#include <string>

#include "base/catalogue.h"
#include "probe/mail_clients.h"
#include "setup/activity.h"
#include "setup/handlers.h"
#include "ui/assemble_page.h"
#include "ui/live_work.h"
#include "ui/webview_host.h"

namespace {

// The window and its host, for the activity runner, while the window is open.
platform::NativeWindow gWindow = nullptr;
WebViewHost* gHost = nullptr;

// The figures a page shows under its busy dots: phase 0 downloading, 1
// checking; the size is -1 when the server announced none.
std::string progressScript(const SetupActivity& activity) {
    const int phase = activity.phase == SetupPhase::Checking ? 1 : 0;
    return "window.setupProgress && setupProgress(" + std::to_string(phase) + "," +
           std::to_string(activity.transfer.received.load()) + "," + std::to_string(activity.transfer.total.load()) +
           ");";
}

// Shows the progress in the page, and cancels the work when the window is
// closed.
void runServingWindow(const std::function<void()>& work, SetupActivity& activity) {
    serveWindowWhile(gWindow, work, activity, [](const SetupActivity& shown) { gHost->eval(progressScript(shown)); });
}

}  // namespace

void runMainWindow(const Text& updateList, const Text& languageCode) {
    platform::NativeWindow window = platform::createMainWindow(localizedMessage(u"winHeader"), 800, 600);
    platform::markStartup("main window created");
    const Text page = assemblePage(updateList, languageCode);
    platform::markStartup("page assembled");
    int width = 0, height = 0;
    platform::clientSize(window, width, height);
    // Without a host (no web view library, or the engine failed) the window
    // stays empty and still closes normally.
    std::unique_ptr<WebViewHost> host = WebViewHost::create(window, 0, 0, width, height, false);
    platform::markStartup("web view created");
    if (host) {
        gWindow = window;
        gHost = host.get();
        setActivityRunner(runServingWindow);
        // The window only ever shows this page; web and mail links that would
        // leave it go to the default browser instead.
        host->holdPage(openLink);
        host->bind("pb_isThunderbird", detectThunderbird);
        host->bind("pb_isOutlookClassic32", detectOutlookClassic32);
        host->bind("pb_isOutlookClassic64", detectOutlookClassic64);
        host->bind("pb_isOutlookNew", detectOutlookNew);
        host->bind("pb_openUrl", openUrlHandler);
        host->bind("pb_runSetup", runSetupHandler);
        host->bind("pb_cancelSetup", cancelSetupHandler, true);
        host->setPage(page);
        platform::markStartup("page set");
    }
    platform::runUntilClosed(window);
    setActivityRunner(nullptr);
}
