// Runs transfers in a process of its own, for tests whose proxy
// configuration (the environment, the desktop's settings, the trusted
// authorities) must be fresh. Arguments, in order:
//   --entry TEXT      the proxy dialog's answer, stored as the user's entry
//   --proxy-wait MS   how long the system may take to name its proxies
//   --save PATH URL   downloadToFile
//   URL               downloadToMemory
// Prints one line per transfer: "ok <size> <body up to 60 bytes>" or "failed".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/proxy_question.h"
#include "base/catalogue.h"
#include "base/values.h"
#include "net/http_transfer.h"
#include "net/proxy_settings.h"
#include "tests/support/scripted_gui.h"

int main(int argc, char** argv) {
    fillCatalogue();
    ActiveLanguage = u"en";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--entry" && i + 1 < argc) {
            scripted::dialogAnswers.push_back(platform::utf8ToText(argv[++i]));
            askProxySettings();
        } else if (arg == "--proxy-wait" && i + 1 < argc) {
            TransferTiming.systemProxyMilliseconds = atoi(argv[++i]);
        } else if (arg == "--save" && i + 2 < argc) {
            const std::string path = argv[++i];
            const std::string url = argv[++i];
            const int stored = downloadToFile(platform::utf8ToText(url), platform::utf8ToText(path));
            printf(stored ? "ok\n" : "failed\n");
        } else {
            const auto body = downloadToMemory(platform::utf8ToText(arg));
            if (!body) {
                printf("failed\n");
                continue;
            }
            std::string start = body->substr(0, 60);
            for (char& c : start) c = c == '\n' || c == '\r' ? ' ' : c;
            printf("ok %zu %s\n", body->size(), start.c_str());
        }
        fflush(stdout);
    }
    return 0;
}
