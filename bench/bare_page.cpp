// A bare page in the same web view library and window as the program: the
// reference for how long the program takes until its list shows. It marks
// the same steps as the program, for the benchmark's timelines.
//
//   bare_page REPORT_URL
#include <string>

#include "base/startup_marks.h"
#include "platform/platform.h"
#include "ui/webview_host.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    markStartup("entry");
    platform::MainWindow window = platform::createMainWindow(u"bare page", 800, 600);
    markStartup("main window created");
    int width = 0, height = 0;
    platform::clientSize(window, width, height);
    auto host = WebViewHost::create(window, 0, 0, width, height, false);
    if (!host) return 1;
    markStartup("web view created");
    host->setPage(
        platform::utf8ToText("<!DOCTYPE html><html><body><p>bare</p><script>"
                             "document.addEventListener('DOMContentLoaded',function(){"
                             "(new Image()).src='" +
                             std::string(argv[1]) + "';});</script></body></html>"));
    markStartup("page set");
    platform::runUntilClosed(window);
    return 0;
}
