// Figures for the native work a user waits for: transfer throughput beside
// the curl command line tool, the CPU the runner uses while it waits, page
// assembly, and the signature check beside the osslsigncode call it wraps.
// Every figure is the median of several runs, measured in this run.
//
//   bench_core PORT FOLDER     (PORT: tools/testserver.py, FOLDER: scratch space)
//   bench_core proxy PORT WHAT (the cost of asking the desktop's settings for
//                               the proxy of each transfer, as configured by
//                               the caller; WHAT names the configuration)
//   bench_core resume PORT FOLDER (the resumed download's row alone)
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <glib.h>

#include "net/http_transfer.h"
#include "net/proxy_settings.h"
#include "net/system_proxy.h"
#include "platform/platform.h"
#include "setup/activity.h"
#include "setup/runner.h"
#include "setup/signature.h"
#include "ui/assemble_page.h"
#include "ui/live_work.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
    double seconds = 0;
    long peakKb = 0;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs work in a child process, so that its peak memory is its own.
Sample inChild(const std::function<bool()>& work) {
    fflush(stdout);  // a child must not print the table again
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) _exit(work() ? 0 : 1);
    int status = 0;
    struct rusage usage = {};
    wait4(child, &status, 0, &usage);
    Sample sample;
    sample.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    sample.peakKb = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) sample.seconds = -1;
    return sample;
}

bool runCommand(const std::vector<std::string>& args) {
    fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void row(const char* what, const char* ours, double a, const char* theirs, double b, const char* unit) {
    printf("| %-34s | %-22s %10.3f | %-22s %10.3f | %6.2f | %s\n", what, ours, a, theirs, b, b > 0 ? a / b : 0.0, unit);
}

// The longest time, in ms, that the GUI thread's loop went without serving
// an event while work ran beside it: a timer due every 5 ms stands for the
// window's events (repaints, pings), and each of its runs is one served.
double longestGap(const std::function<void()>& work) {
    struct Gaps {
        Clock::time_point last = Clock::now();
        double longest = 0;
    } gaps;
    const guint timer = g_timeout_add(
        5,
        +[](gpointer data) -> gboolean {
            auto* g = static_cast<Gaps*>(data);
            const auto now = Clock::now();
            g->longest = std::max(g->longest, std::chrono::duration<double>(now - g->last).count() * 1000);
            g->last = now;
            return G_SOURCE_CONTINUE;
        },
        &gaps);
    SetupActivity activity;
    gaps.last = Clock::now();
    serveWindowWhile(nullptr, work, activity, nullptr);
    g_source_remove(timer);
    return gaps.longest;
}

double worst(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

// Per transfer: the resolution alone, and a small transfer with it beside
// one whose proxy the user has cleared (no resolution). The first run in
// the process pays for setting up the resolver (and fetching a PAC script),
// so the worst figure shows what the first transfer of a run waits.
int proxyCost(const std::string& port, const std::string& what) {
    const std::string url = "http://127.0.0.1:" + port + "/bytes/1024";
    const Text wideUrl = platform::utf8ToText(url);
    auto milliseconds = [](const std::function<void()>& work) {
        const auto start = Clock::now();
        work();
        return std::chrono::duration<double>(Clock::now() - start).count() * 1000;
    };
    std::vector<double> resolve, withResolution, without;
    std::string answer;
    for (int i = 0; i < 40; ++i) {
        resolve.push_back(milliseconds([&] { answer = systemProxiesForTransfer(url).at(0); }));
    }
    for (int i = 0; i < 40; ++i) {
        withResolution.push_back(milliseconds([&] { downloadToMemory(wideUrl); }));
    }
    setProxySettings(Text());
    for (int i = 0; i < 40; ++i) {
        without.push_back(milliseconds([&] { downloadToMemory(wideUrl); }));
    }
    const std::string label = "proxy lookup, " + what + " (" + answer + ")";
    printf(
        "| %-34s | median %8.3f ms  worst %8.3f ms | 1 KB transfer with it: median %.3f ms, worst %.3f ms;"
        " without: median %.3f ms, worst %.3f ms\n",
        label.c_str(), median(resolve), worst(resolve), median(withResolution), worst(withResolution), median(without),
        worst(without));
    return 0;
}

// Runs of ours and of the reference, taken in pairs.
struct Pairs {
    std::vector<double> ours, theirs, ratios;
    long oursPeak = 0, theirsPeak = 0;
    void add(const Sample& a, const Sample& b) {
        ours.push_back(a.seconds);
        theirs.push_back(b.seconds);
        ratios.push_back(b.seconds / a.seconds);  // of rates: higher is better for us
        oursPeak = std::max(oursPeak, a.peakKb);
        theirsPeak = std::max(theirsPeak, b.peakKb);
    }
    void rateRow(const char* what, long megabytes, const char* reference) const {
        std::vector<double> sorted = ratios;
        std::sort(sorted.begin(), sorted.end());
        const double q1 = sorted[sorted.size() / 4], q3 = sorted[(sorted.size() * 3) / 4];
        printf("| %-34s | %-22s %10.3f | %-22s %10.3f | %6.2f | throughput; ratio IQR %.2f-%.2f\n", what, "MB/s",
               megabytes / median(ours), reference, megabytes / median(theirs), median(ratios), q1, q3);
    }
    void memoryRow(const char* what, const char* reference, const char* unit) const {
        row(what, "KB", static_cast<double>(oursPeak), reference, static_cast<double>(theirsPeak), unit);
    }
};

// A download broken off five times on its way and continued each time,
// beside the same download unbroken, from the same route of the server,
// taken in pairs. The pauses between attempts are set to nothing, so the
// time counted is the transfer's own: the whole call, with its five
// further requests, their answers and the broken connections.
void resumeRow(const std::string& base, const std::string& target) {
    const TransferTimings shipped = TransferTiming;
    for (int& pause : TransferTiming.pauseMilliseconds) pause = 0;
    const long size = 512L << 20;
    const std::string route = base + "/flaky/bytes-" + std::to_string(size);
    const Text wideTarget = platform::utf8ToText(target);
    auto complete = [&] {
        struct stat info = {};
        return stat(target.c_str(), &info) == 0 && info.st_size == size;
    };
    Pairs resumed;
    for (int i = 0; i < 7; ++i) {
        const std::string cut = route + "?cuts=5&after=" + std::to_string(size / 6) + "&run=" + std::to_string(i);
        auto run = [&](const std::string& url) {
            return inChild([&] { return downloadToFile(platform::utf8ToText(url), wideTarget) == 1 && complete(); });
        };
        // Each goes first in turn, so that neither always meets what the
        // other left behind.
        const Sample first = run(i % 2 ? route : cut);
        const Sample second = run(i % 2 ? cut : route);
        resumed.add(i % 2 ? second : first, i % 2 ? first : second);
    }
    resumed.rateRow("downloadToFile 512 MB, cut 5 times", 512, "uncut downloadToFile MB/s");
    TransferTiming = shipped;
}

// Each run of ours is followed at once by its reference run, so that both
// meet the machine in the same state; the ratio is taken pair by pair,
// and its spread (the interquartile range) is shown beside it.
void transferRows(const std::string& base, const std::string& target) {
    for (long megabytes : {1L, 64L, 512L}) {
        const std::string url = base + "/stream/" + std::to_string(megabytes << 20);
        const Text wideUrl = platform::utf8ToText(url), wideTarget = platform::utf8ToText(target);
        const int runs = megabytes >= 512 ? 5 : 9;
        Pairs toFile, toMemory;
        for (int i = 0; i < runs; ++i) {
            toFile.add(inChild([&] { return downloadToFile(wideUrl, wideTarget) == 1; }), inChild([&] {
                           return runCommand({"curl", "-s", "-o", target, url});
                       }));
            toMemory.add(inChild([&] { return downloadToMemory(wideUrl).has_value(); }), inChild([&] {
                             return runCommand({"curl", "-s", "-o", "/dev/null", url});
                         }));
        }
        const std::string size = std::to_string(megabytes) + " MB";
        toFile.rateRow(("downloadToFile " + size).c_str(), megabytes, "curl -o file MB/s");
        toFile.memoryRow(("downloadToFile " + size + " peak RSS").c_str(), "curl -o file KB",
                         "must not grow with the body");
        toMemory.rateRow(("downloadToMemory " + size).c_str(), megabytes, "curl -o /dev/null MB/s");
        toMemory.memoryRow(("downloadToMemory " + size + " peak RSS").c_str(), "curl -o /dev/null KB",
                           "holds the body, as it must");
    }
}

// A setup download with a live window: the transfer on its own thread,
// the GUI thread serving its loop. Its rate beside the plain transfer,
// the two interleaved; then the longest gap in the loop's service during
// a 512 MB download and during a transfer that stalls for 5 s.
void liveDownloadRows(const std::string& base, const std::string& target) {
    const std::string url = base + "/stream/" + std::to_string(512L << 20);
    const Text wideUrl = platform::utf8ToText(url), wideTarget = platform::utf8ToText(target);
    Pairs live;
    for (int i = 0; i < 5; ++i) {
        const Sample ours = inChild([&] {
            SetupActivity activity;
            int done = 0;
            serveWindowWhile(
                nullptr, [&] { done = downloadToFile(wideUrl, wideTarget, &activity.transfer); }, activity, nullptr);
            return done == 1;
        });
        live.add(ours, inChild([&] { return downloadToFile(wideUrl, wideTarget) == 1; }));
    }
    live.rateRow("live download 512 MB", 512, "downloadToFile MB/s");
    const double downloading = longestGap([&] {
        TransferControl control;
        downloadToFile(wideUrl, wideTarget, &control);
    });
    const double stalled = longestGap([&] {
        TransferControl control;
        downloadToFile(platform::utf8ToText(base + "/stall/1000"), wideTarget, &control);
    });
    row("longest loop gap, 512 MB download", "ms", downloading, "goal ms", 50, "lower is better");
    row("longest loop gap, 5 s stall", "ms", stalled, "goal ms", 50, "lower is better");
}

// CPU while waiting: our runner against a poll loop that never waits.
void runnerCpuRow() {
    auto cpuSeconds = [] {
        struct rusage usage = {};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    auto cpuShare = [&](const std::function<void()>& wait) {
        const double cpu = cpuSeconds();
        const auto start = Clock::now();
        wait();
        return (cpuSeconds() - cpu) / std::chrono::duration<double>(Clock::now() - start).count();
    };
    std::vector<double> ours, spinning;
    for (int i = 0; i < 3; ++i) {
        ours.push_back(cpuShare([] { runAndCapture(u"/bin/sh", u"-c \"sleep 3; echo done\"", Text(), u"\r", true); }));
        spinning.push_back(cpuShare([] {
            platform::Process process;
            process.start(u"\"/bin/sh\" -c \"sleep 3; echo done\"", Text(), true, true);
            while (!process.hasEnded() || process.available() > 0) {
                if (process.available() > 0) process.read(process.available());
            }
        }));
    }
    row("runAndCapture, 3 s sleeper", "CPU/wall", median(ours), "spinning poll CPU/wall", median(spinning),
        "close to 0 is right");
}

// Page assembly for a 1 MB list.
void pageAssemblyRow() {
    const Text list = u"{\"quillbox\":{\"name\":\"" + Text(1 << 20, u'q') + u"\"}}";
    std::vector<double> assembly, small;
    for (int i = 0; i < 5; ++i) {
        auto start = Clock::now();
        assemblePage(list, u"en");
        assembly.push_back(std::chrono::duration<double>(Clock::now() - start).count() * 1000);
        start = Clock::now();
        assemblePage(u"{}", u"en");
        small.push_back(std::chrono::duration<double>(Clock::now() - start).count() * 1000);
    }
    row("assemblePage, 1 MB list", "ms", median(assembly), "assemblePage, {} ms", median(small), "time");
}

// The signature check beside the osslsigncode call that does the work,
// on the same file: the stand-in alone, and the whole check through the
// runner.
void signatureRows() {
    const char* fixture = getenv("BENCH_SIGNED_FILE");
    const char* trust = getenv("AUTHENTICODE_TRUST_FILE");
    if (fixture && trust) {
        const std::string standInCommand = platform::textToUtf8(signatureCommand(platform::utf8ToText(fixture)));
        auto milliseconds = [](const std::function<void()>& work) {
            const auto start = Clock::now();
            work();
            return std::chrono::duration<double>(Clock::now() - start).count() * 1000;
        };
        std::vector<double> check, standIn, plain;
        for (int i = 0; i < 9; ++i) {
            check.push_back(milliseconds([&] {
                if (verifySignature(platform::utf8ToText(fixture), u"CN=tolvane") != 1)
                    fprintf(stderr, "check failed\n");
            }));
            standIn.push_back(milliseconds([&] {
                if (!runCommand({"powershell.exe", standInCommand})) fprintf(stderr, "stand-in failed\n");
            }));
            plain.push_back(milliseconds([&] {
                runCommand({"osslsigncode", "verify", "-CAfile", trust, "-ignore-cdp", "-index", "0", "-in", fixture});
            }));
        }
        row("powershell.exe stand-in", "ms", median(standIn), "osslsigncode verify ms", median(plain),
            "time, goal: ratio at most 2");
        row("verifySignature", "ms", median(check), "osslsigncode verify ms", median(plain), "time");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "proxy") return proxyCost(argv[2], argv[3]);
    if (argc == 4 && std::string(argv[1]) == "resume") {
        resumeRow("http://127.0.0.1:" + std::string(argv[2]), std::string(argv[3]) + "/download.bin");
        return 0;
    }
    if (argc != 3) {
        fprintf(stderr, "usage: bench_core PORT FOLDER\n");
        return 2;
    }
    const std::string base = "http://127.0.0.1:" + std::string(argv[1]);
    const std::string folder = argv[2];
    const std::string target = folder + "/download.bin";
    printf("| %-34s | %-33s | %-33s | %6s | unit\n", "measure", "ours (median)", "reference (median)", "ratio");
    printf("|%s|%s|%s|%s|\n", std::string(36, '-').c_str(), std::string(35, '-').c_str(), std::string(35, '-').c_str(),
           std::string(8, '-').c_str());

    transferRows(base, target);
    liveDownloadRows(base, target);
    resumeRow(base, target);
    unlink(target.c_str());
    runnerCpuRow();
    pageAssemblyRow();
    signatureRows();
    return 0;
}
