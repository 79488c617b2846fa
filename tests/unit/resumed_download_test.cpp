// An install over a poor line: our HTTP test server breaks off or stalls the
// setup's body, directly and through real proxies, and the download goes on
// where it stopped. With the pauses shortened, so the cases take seconds.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "base/message_box.h"
#include "net/http_transfer.h"
#include "net/proxy_settings.h"
#include "setup/activity.h"
#include "tests/support/fixtures.h"
#include "tests/support/page_calls.h"
#include "tests/support/process_values.h"
#include "tests/support/scripted_gui.h"
#include "tests/support/test_server.h"

namespace {

class ResumedDownload : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(server.port(), 0);
        setup = readFile(signingFixture("maker-signed.exe"));
        writeFile(root / "setup.exe", setup);
        for (int& pause : TransferTiming.pauseMilliseconds) pause = 20;
        TransferTiming.stallSeconds = 1;
    }
    // Runs the install button's handler for the flaky setup with options.
    void install(const std::string& options) {
        scripted::reset();
        scripted::boxAnswers = {BoxAnswer::Ok};
        url = server.url("/flaky/setup.exe?" + options);
        presentAtBox = false;
        scripted::whileBoxShown = [&] { presentAtBox = fileExists(tmp / "setup.exe"); };
        EXPECT_EQ((*page)("pb_runSetup", T(nlohmann::json::array({url}).dump())), "{ }") << options;
    }
    // The Range and If-Range headers of each request for the setup.
    std::vector<std::string> ranges() {
        std::vector<std::string> seen;
        for (const auto& request : nlohmann::json::parse(plainGet(server.port(), "/_requests"))) {
            if (request["path"] != url.substr(url.find("/flaky"))) continue;
            const auto& headers = request["headers"];
            seen.push_back(headers.value("Range", "") + " " + headers.value("If-Range", ""));
        }
        return seen;
    }
    size_t filesInTmp() {
        const std::filesystem::directory_iterator entries(tmp.path());
        return static_cast<size_t>(std::distance(begin(entries), end(entries)));
    }

    std::string setup;
    std::string url;
    bool presentAtBox = false;
    std::unique_ptr<PageCalls> page = std::make_unique<PageCalls>();
    TempFolder root{"setups"};
    TempFolder tmp{"tmp"};
    EnvGuard tmpdir{"TMPDIR", tmp.path().c_str()};
    EnvGuard trust{"AUTHENTICODE_TRUST_FILE", signingFixture("trust.pem").c_str()};
    NoProxyEnvironment noProxy;
    ShellRecorder shell;  // prepends itself to PATH
    EnvGuard path{"PATH", (std::string(getenv("PATH")) + ":" + QUILLBOX_BINARY_DIR).c_str()};
    HttpTestServer server{root.path(), 5.0};
};

TEST_F(ResumedDownload, GoesOnWhereItStopped) {
    const std::string v1 = "\"v1\"";
    const std::string date = "Tue, 01 Dec 2026 10:00:00 GMT";
    struct Case {
        std::string options;
        bool started;
        std::vector<std::string> ranges;  // per request: Range and If-Range
        std::string cause = "";           // after the message, when it failed
    } cases[] = {
        {"cuts=3&after=2500", true, {" ", "bytes=2500- " + v1, "bytes=5000- " + v1, "bytes=7500- " + v1}},
        // Five further attempts, and no more.
        {"cuts=5&after=1000",
         true,
         {" ", "bytes=1000- " + v1, "bytes=2000- " + v1, "bytes=3000- " + v1, "bytes=4000- " + v1,
          "bytes=5000- " + v1}},
        {"cuts=6&after=1000",
         false,
         {" ", "bytes=1000- " + v1, "bytes=2000- " + v1, "bytes=3000- " + v1, "bytes=4000- " + v1, "bytes=5000- " + v1},
         "The connection broke off after 6 attempts, when 6 KB of 10 KB had arrived."},
        // A server that ignores ranges, or a file that changed: the whole
        // file comes again and the download starts over in the same file.
        {"cuts=2&after=3000&range=ignore", true, {" ", "bytes=3000- " + v1, " "}},
        {"cuts=1&after=3000&etag=change", true, {" ", "bytes=3000- " + v1, " "}},
        {"cuts=1&after=3000&validator=date", true, {" ", "bytes=3000- " + date}},
        // A rest that does not continue the file.
        {"cuts=1&after=3000&range=shifted",
         false,
         {" ", "bytes=3000- " + v1},
         "The connection broke off after 2 attempts, when 3 KB of 10 KB had arrived."},
        // Nothing can tell whether a rest would belong to the same file.
        {"cuts=1&after=3000&validator=none", false, {" "}, "The connection broke off when 3 KB of 10 KB had arrived."},
        // Less than a byte a second is a break too.
        {"cuts=2&after=4000&stall=1", true, {" ", "bytes=4000- " + v1, "bytes=8000- " + v1}},
        // Broken before the first byte of the body: not tried again.
        {"cuts=1&after=0", false, {" "}, "The connection broke off when 0 bytes of 10 KB had arrived."},
    };
    size_t starts = 0;
    for (const Case& c : cases) {
        install(c.options);
        EXPECT_EQ(ranges(), c.ranges) << c.options;
        EXPECT_FALSE(presentAtBox) << c.options;
        if (c.started) {
            EXPECT_TRUE(scripted::boxes.empty()) << c.options;
            EXPECT_TRUE(readFile(tmp / "setup.exe") == setup) << c.options;
            EXPECT_EQ(filesInTmp(), 1u) << c.options;
            EXPECT_EQ(shell.calls(++starts).size(), starts) << c.options;
        } else {
            ASSERT_EQ(scripted::boxes.size(), 1u) << c.options;
            EXPECT_EQ(U(scripted::boxes[0].text).rfind("Download of [" + url + "]", 0), 0u) << c.options;
            const std::string text = U(scripted::boxes[0].text);
            EXPECT_EQ(text.substr(text.rfind('\r') + 1), c.cause) << c.options;
            EXPECT_EQ(filesInTmp(), 0u) << c.options;
        }
    }
}

TEST_F(ResumedDownload, ThroughProxies) {
    TempFolder tinyProxyFolder("tinyproxy");
    TinyProxy tinyProxy(tinyProxyFolder.path());
    Squid squid;
    ASSERT_GT(tinyProxy.port(), 0);
    ASSERT_GT(squid.port(), 0);
    const std::string viaTinyProxy = "http://127.0.0.1:" + std::to_string(tinyProxy.port());
    const std::string viaSquid = "http://127.0.0.1:" + std::to_string(squid.port());
    struct Case {
        std::string proxy;
        bool fromEnvironment;
    } cases[] = {{viaTinyProxy, false}, {viaSquid, false}, {viaTinyProxy, true}, {viaSquid, true}};
    int n = 0;
    for (const Case& c : cases) {
        resetProcessValues();
        EnvGuard env("http_proxy", c.fromEnvironment ? c.proxy.c_str() : nullptr);
        if (!c.fromEnvironment) setProxySettings(T(c.proxy));
        const std::string options = "cuts=2&after=3000&n=" + std::to_string(n++);
        install(options);
        EXPECT_TRUE(scripted::boxes.empty()) << c.proxy;
        EXPECT_TRUE(readFile(tmp / "setup.exe") == setup) << c.proxy;
        const auto seen = ranges();
        ASSERT_EQ(seen.size(), 3u) << c.proxy;
        EXPECT_EQ(seen[2], "bytes=6000- \"v1\"") << c.proxy;
        for (const auto& request : nlohmann::json::parse(plainGet(server.port(), "/_requests"))) {
            if (request["path"] == url.substr(url.find("/flaky"))) {
                EXPECT_TRUE(request["headers"].contains("Via")) << c.proxy << ": every attempt through the proxy";
            }
        }
    }
    EXPECT_EQ(shell.calls(4).size(), 4u);
}

// Cancel, or closing the window, during a pause ends the wait at once.
TEST_F(ResumedDownload, CancelDuringAPause) {
    TransferTiming.pauseMilliseconds[0] = 10000;
    static std::chrono::steady_clock::duration waited;
    page = std::make_unique<PageCalls>([](const std::function<void()>& work, SetupActivity& activity) {
        std::thread worker(work);
        while (activity.transfer.received < 3000) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // in the pause by now
        const auto cancelled = std::chrono::steady_clock::now();
        activity.transfer.cancel = true;
        worker.join();
        waited = std::chrono::steady_clock::now() - cancelled;
    });
    install("cuts=1&after=3000");
    EXPECT_LT(waited, std::chrono::seconds(2));
    EXPECT_EQ(ranges().size(), 1u);
    EXPECT_TRUE(scripted::boxes.empty());
    EXPECT_EQ(filesInTmp(), 0u);
    usleep(300000);
    EXPECT_TRUE(shell.calls(1, 0).empty());
}

}  // namespace
