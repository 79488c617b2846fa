// The two transfers against our HTTP test server and real proxies on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "net/http_transfer.h"
#include "net/proxy_settings.h"
#include "tests/support/fixtures.h"
#include "tests/support/sockets.h"
#include "tests/support/test_site.h"
#ifndef _WIN32
#include "tests/support/test_server.h"
#endif

namespace {

// Each test gets its own proxy guard, site handle and folder. SetUp skips the test rather than
// failing it when the site is not running.
class HttpTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!site.running()) GTEST_SKIP() << "no test server";
    }

    NoProxyEnvironment noProxy;
    TestSite site;
    TempFolder folder{"http"};
};

TEST_F(HttpTransfer, BodiesWhateverTheStatus) {
    struct Case {
        const char* path;
        // The check gets the whole body. For /zero the length 15 is given explicitly, so the
        // embedded NUL and the text after it are part of the expected value.
        bool (*check)(const std::string&);
    } cases[] = {
        {"/status/404", [](const std::string& b) { return b.find("<h1>Error 404</h1>") != std::string::npos; }},
        {"/status/500", [](const std::string& b) { return b.find("Error 500") != std::string::npos; }},
        {"/redirect/5", [](const std::string& b) { return b == "redirected"; }},
        {"/empty", [](const std::string& b) { return b.empty(); }},
        {"/zero", [](const std::string& b) { return b == std::string("{\"a\":1}\0{\"b\":2}", 15); }},
        {"/bytes/3000000",
         [](const std::string& b) { return b.size() == 3000000 && b[2999999] == ' ' + 2999999 % 95; }},
    };
    // Each path is fetched into memory and into a file, and both must keep the body even for 404
    // and 500. For /bytes, byte i is ' ' + i % 95; for the last one, 2999999 % 95 is 89, giving 32
    // + 89 = 121, which is 'y'.
    for (const Case& c : cases) {
        const auto body = downloadToMemory(T(site.url(c.path)));
        ASSERT_TRUE(body.has_value()) << c.path;
        EXPECT_TRUE(c.check(*body)) << c.path;

        const std::string target = folder / "target.bin";
        // downloadToFile returns 1 on success and 0 on failure.
        EXPECT_EQ(downloadToFile(T(site.url(c.path)), T(target)), 1) << c.path;
        EXPECT_TRUE(c.check(readFile(target))) << c.path;
    }
}

TEST_F(HttpTransfer, SendsTheFixedUserAgent) {
    ASSERT_TRUE(downloadToMemory(T(site.url("/headers"))));
    EXPECT_EQ(site.lastHeaders("/headers")["User-Agent"], "Mozilla/5.0 Gecko/41.0 Firefox/41.0");
    EXPECT_FALSE(site.lastHeaders("/headers").contains("Accept-Encoding"));
}

TEST_F(HttpTransfer, FailuresLeaveNoBlockAndNoFile) {
    // A port from freePort is used, so the connection is refused.
    const std::string refused = "http://127.0.0.1:" + std::to_string(freePort()) + "/update.json";
    EXPECT_FALSE(downloadToMemory(T(refused)).has_value());
    EXPECT_FALSE(downloadToMemory(T(site.url("/broken/100000/5000"))).has_value());

    const std::string target = folder / "setup.exe";
    for (const std::string& url : {refused, site.url("/broken/100000/5000")}) {
        // An earlier file is put back before each URL, so the check shows that a failure removes
        // it.
        writeFile(target, "an earlier download");
        EXPECT_EQ(downloadToFile(T(url), T(target)), 0) << url;
        EXPECT_FALSE(fileExists(target)) << url;
    }
}

// The figures go on across a resumed download, and go back only once, when
// the server sends the whole file again (slowly, so the watcher sees it).
TEST_F(HttpTransfer, ABrokenBodyGoesOnWhereItStopped) {
    // Every pause in TransferTiming is cut to 20 ms, so the repeated cuts resume quickly.
    for (int& pause : TransferTiming.pauseMilliseconds) pause = 20;
    struct Case {
        const char* options;
        // Set when the server sends the whole file again, because the ETag changed or the range
        // was ignored. The rate limit slows that resend so the watcher can sample it.
        bool startsOver;
    } cases[] = {
        {"cuts=3&after=200000", false},
        {"cuts=1&after=200000&etag=change&rate=2000000", true},
        {"cuts=1&after=200000&range=ignore&rate=2000000", true},
    };
    std::string pattern;
    // Built the same way as the served bytes: character i is ' ' + i % 95, so i = 96 gives '!'.
    for (int i = 0; i < 1000000; ++i) pattern += static_cast<char>(' ' + i % 95);
    const std::string target = folder / "flaky.bin";
    for (const Case& c : cases) {
        TransferControl control;
        std::atomic<bool> done{false};
        int backwards = 0;
        std::thread watcher([&] {
            // Samples every 200 µs and counts each sample lower than the one before; a single
            // restart gives exactly one such drop.
            for (int64_t last = 0; !done; std::this_thread::sleep_for(std::chrono::microseconds(200))) {
                const int64_t now = control.received;
                backwards += now < last;
                last = now;
            }
        });
        const std::string path = std::string("/flaky/bytes-1000000?") + c.options;
        EXPECT_EQ(downloadToFile(T(site.url(path)), T(target), &control), 1) << path;
        // done is set only after the download returns. join comes before backwards is read,
        // because the thread writes to it.
        done = true;
        watcher.join();
        EXPECT_EQ(backwards, c.startsOver ? 1 : 0) << path;
        // After any restart, received and total still end at the full 1000000.
        EXPECT_EQ(control.received, 1000000) << path;
        EXPECT_EQ(control.total, 1000000) << path;
        EXPECT_TRUE(readFile(target) == pattern) << path;
    }
}

// A file URL would, on Windows, reach any host's shares with the user's
// credentials; the Windows build of libcurl has no other protocol at all,
// and the transfer options name HTTP and HTTPS on both.
TEST_F(HttpTransfer, OnlyHttpAndHttpsRedirectsIncluded) {
    writeFile(folder / "local.bin", "a local file");
    // Every refused URL points at this listener, so connected() would show any attempt to reach
    // it, even one that failed later.
    SilentListener listener;
    ASSERT_GT(listener.port(), 0);
    const std::string listening = "127.0.0.1:" + std::to_string(listener.port());
    const std::string refused[] = {
        fileUrl(folder / "local.bin"),
        "file://" + listening + "/share/setup.exe",
        "ftp://" + listening + "/setup.exe",
        "gopher://" + listening + "/1setup.exe",
        "dict://" + listening + "/d:setup",
        "tftp://" + listening + "/setup.exe",
        "telnet://" + listening,
        "smb://" + listening + "/share/setup.exe",
        "ldap://" + listening + "/",
        "imap://" + listening + "/",
    };
    const std::string target = folder / "target.bin";
    for (const std::string& scheme : refused) {
        // Each scheme is tried directly, and as the target of a redirect from the HTTP site
        // through /location.
        for (const std::string& url : {scheme, site.url("/location?" + scheme)}) {
            EXPECT_FALSE(downloadToMemory(T(url)).has_value()) << url;
            writeFile(target, "an earlier download");
            EXPECT_EQ(downloadToFile(T(url), T(target)), 0) << url;
            EXPECT_FALSE(fileExists(target)) << url;
            EXPECT_FALSE(listener.connected()) << url << ": no connection was even tried";
        }
    }
    // A redirect from one HTTP address to another is still followed.
    const auto body = downloadToMemory(T(site.url("/location?" + site.url("/redirect/1"))));
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(*body, "redirected");
    EXPECT_EQ(downloadToFile(T(site.url("/location?" + site.url("/bytes/10"))), T(target)), 1);
    EXPECT_EQ(readFile(target).size(), 10u);
}

TEST_F(HttpTransfer, TargetThatCannotBeCreatedSendsNoRequest) {
    const size_t before = site.requests().size();
    makeFolders(folder / "folder");
    // The parent folder does not exist, and the next target is a folder; neither may cause a
    // request to the site.
    EXPECT_EQ(downloadToFile(T(site.url("/bytes/10")), T(folder / "missing/setup.exe")), 0);
    EXPECT_EQ(downloadToFile(T(site.url("/bytes/10")), T(folder / "folder")), 0);
    EXPECT_EQ(site.requests().size(), before + 1);  // our own look
    // The folder named as a target stays as it was.
    EXPECT_TRUE(fileExists(folder / "folder"));
}

TEST_F(HttpTransfer, ThroughTheUsersProxyOrTheEnvironments) {
    OpenProxies proxies;
    if (proxies.http.empty() || proxies.socks.empty()) GTEST_SKIP() << "no proxies";
    const std::string path = "/headers";
    // True only if the fetch worked and the site saw a Via header on the request.
    auto viaProxy = [&] {
        const bool fetched = downloadToMemory(T(site.url(path))).has_value();
        return fetched && site.lastHeaders(path).contains("Via");
    };

    // Never set: the environment's proxy is used.
    {
        EnvGuard env("http_proxy", proxies.http.c_str());
        EXPECT_TRUE(viaProxy());
    }
    // Cleared: a direct connection, whatever the environment says.
    {
        EnvGuard env("http_proxy", proxies.http.c_str());
        // An empty setting still counts as set, and it overrides http_proxy, so the request goes
        // direct.
        setProxySettings(u"");
        EXPECT_TRUE(ProxySettings.set);
        EXPECT_FALSE(viaProxy());
        EXPECT_TRUE(downloadToMemory(T(site.url(path))).has_value());
    }
    // A server alone: empty user name and password go along, and work.
    setProxySettings(T(proxies.http));
    // No user was given, so the stored user name is empty.
    EXPECT_EQ(ProxySettings.user, "");
    EXPECT_TRUE(viaProxy());
    EXPECT_EQ(downloadToFile(T(site.url("/bytes/6000")), T(folder / "via.bin")), 1);
    EXPECT_EQ(readFile(folder / "via.bin").size(), 6000u);

    setProxySettings(T(proxies.socks));
    auto body = downloadToMemory(T(site.url("/bytes/100")));
    ASSERT_TRUE(body.has_value()) << "the user's SOCKS5 proxy";
    EXPECT_EQ(body->size(), 100u);
    // A SOCKS5 address on a port from freePort, so the transfer must fail.
    setProxySettings(T("socks5://127.0.0.1:" + std::to_string(freePort())));
    EXPECT_FALSE(downloadToMemory(T(site.url("/bytes/100"))).has_value()) << "a SOCKS5 proxy that is not there";
}

#ifndef _WIN32

// Linux only: the suite starts proxies that ask for credentials (the Wine
// runner starts open ones).
TEST_F(HttpTransfer, ProxyCredentialsArePassedAsGiven) {
    TempFolder proxyFolder("tinyproxy");
    // This proxy accepts only these credentials.
    TinyProxy proxy(proxyFolder.path(), "anna", "s3cret");
    ASSERT_GT(proxy.port(), 0);
    const Text proxyUrl = T("http://127.0.0.1:" + std::to_string(proxy.port()));

    setProxySettings(proxyUrl, u"anna", u"s3cret");
    auto body = downloadToMemory(T(site.url("/bytes/100")));
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(body->size(), 100u);

    // The proxy's refusal of a plain HTTP request is a page like any other.
    setProxySettings(proxyUrl, u"anna", u"wrong");
    body = downloadToMemory(T(site.url("/bytes/100")));
    ASSERT_TRUE(body.has_value());
    // The refusal arrives as a body; it differs in size from the 100 bytes and names the failure.
    EXPECT_NE(body->size(), 100u);
    EXPECT_NE(body->find("Unauthorized"), std::string::npos);
}

TEST_F(HttpTransfer, SocksProxyCredentials) {
    // The password contains a space and must reach the proxy unchanged.
    MicroSocks locked("bert", "pa ss");
    ASSERT_GT(locked.port(), 0);
    const Text lockedUrl = T("socks5h://127.0.0.1:" + std::to_string(locked.port()));
    setProxySettings(lockedUrl, u"bert", u"pa ss");
    EXPECT_TRUE(downloadToMemory(T(site.url("/bytes/100"))).has_value());
    setProxySettings(lockedUrl, u"bert", u"wrong");
    EXPECT_FALSE(downloadToMemory(T(site.url("/bytes/100"))).has_value());
    // Without credentials the locked proxy refuses, just as it does for a wrong password.
    setProxySettings(lockedUrl);
    EXPECT_FALSE(downloadToMemory(T(site.url("/bytes/100"))).has_value());
}

#endif

}  // namespace
