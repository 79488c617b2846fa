// Proxies the system decides: the environment's rules, and the desktop's
// settings, manual and by a PAC script, against a real Squid.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "base/catalogue.h"
#include "base/message_box.h"
#include "base/values.h"
#include "net/http_transfer.h"
#include "net/proxy_settings.h"
#include "net/system_proxy.h"
#include "net/update_list.h"
#include "tests/support/driven_transfers.h"
#include "tests/support/fixtures.h"
#include "tests/support/scripted_gui.h"
#include "tests/support/test_server.h"

namespace {

TEST(EnvironmentProxy, DecidesByLibcurlsRules) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> env;
        const char* url;
        bool decides;
    } cases[] = {
        {{}, "http://example.com/", false},
        {{{"http_proxy", "http://p:1"}}, "http://example.com/", true},
        {{{"HTTP_PROXY", "http://p:1"}}, "http://example.com/", false},
        {{{"http_proxy", "http://p:1"}}, "https://example.com/", false},
        {{{"HTTPS_PROXY", "http://p:1"}}, "https://example.com/", true},
        {{{"https_proxy", "http://p:1"}}, "HTTPS://Example.com/", true},
        {{{"ALL_PROXY", "socks5://p:1"}}, "http://example.com/", true},
        {{{"all_proxy", "socks5://p:1"}}, "https://example.com/", true},
        {{{"http_proxy", ""}, {"all_proxy", "http://p:1"}}, "http://example.com/", false},
        {{{"http_proxy", "http://p:1"}, {"no_proxy", "example.com"}}, "http://www.example.com/a", true},
        {{{"no_proxy", ".example.com"}}, "http://example.com:8080/", true},
        {{{"NO_PROXY", "other.org, example.com"}}, "http://example.com/", true},
        {{{"NO_PROXY", "other.org, example.com"}}, "http://example.org/", false},
        {{{"no_proxy", "ample.com"}}, "http://example.com/", false},
        {{{"no_proxy", "*"}}, "http://example.com/", true},
        {{{"no_proxy", "10.0.0.0/8"}}, "http://10.1.2.3/", true},
        {{{"no_proxy", "10.0.0.0/8"}}, "http://11.1.2.3/", false},
        {{{"no_proxy", "::1"}}, "http://[::1]:80/", true},
        {{{"no_proxy", "example.com"}}, "http://user@example.com.evil.org/", false},
    };
    const char* names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                           "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<EnvGuard>> guards;
        for (const char* name : names) guards.push_back(std::make_unique<EnvGuard>(name, nullptr));
        for (const auto& [name, value] : c.env) guards.push_back(std::make_unique<EnvGuard>(name, value));
        EXPECT_EQ(environmentDecidesProxy(c.url), c.decides) << c.url << " with " << c.env.size() << " variables";
    }
}

// The desktop's settings in a private keyfile store that the driver reads.
class DesktopProxy : public ProxyFixture {
protected:
    void SetUp() override {
        ProxyFixture::SetUp();
        ASSERT_GT(squid.port(), 0);
        set("ignore-hosts", "[]");
    }
    void set(const std::string& key, const std::string& value, const std::string& child = "") {
        const std::string schema = "org.gnome.system.proxy" + (child.empty() ? "" : "." + child);
        const std::string command = "gsettings set " + schema + " " + key + " " + quote(value);
        ASSERT_EQ(system(command.c_str()), 0) << command;
    }
    std::string list() { return "http://localhost:" + std::to_string(server.port()) + "/file/update.json"; }
    std::string other() { return server.url("/headers"); }
    size_t requestsFor(const std::string& path) {
        size_t n = 0;
        for (const auto& r : nlohmann::json::parse(plainGet(server.port(), "/_requests"))) n += r["path"] == path;
        return n;
    }

    TempFolder settings{"settings"};
    EnvGuard backend{"GSETTINGS_BACKEND", "keyfile"}, config{"XDG_CONFIG_HOME", settings.path().c_str()},
        noBus{"DBUS_SESSION_BUS_ADDRESS", nullptr};
    Squid squid;
    TinyProxy tiny{root.path()};
};

TEST_F(DesktopProxy, ManualSettingsUnlessTheUserOrTheEnvironmentDecide) {
    // Nothing set: direct.
    ASSERT_EQ(drive({other()}).size(), 1u);
    EXPECT_FALSE(cameThroughSquid("/headers"));

    set("mode", "manual");
    set("host", "127.0.0.1", "http");
    set("port", std::to_string(squid.port()), "http");
    EXPECT_EQ(drive({other()})[0].rfind("ok ", 0), 0u);
    EXPECT_TRUE(cameThroughSquid("/headers"));

    // A cleared proxy connects directly; an entered one is used as it is.
    EXPECT_EQ(drive({"--entry", "", other()})[0].rfind("ok ", 0), 0u);
    EXPECT_FALSE(cameThroughSquid("/headers"));
    const std::string tinyEntry = "127.0.0.1:" + std::to_string(tiny.port());
    EXPECT_EQ(drive({"--entry", tinyEntry, other()})[0].rfind("ok ", 0), 0u);
    EXPECT_FALSE(cameThroughSquid("/headers"));
    EXPECT_NE(tiny.log().find("/headers"), std::string::npos);

    // The environment wins where it names a proxy or excludes the host, and
    // only there.
    {
        EnvGuard env("http_proxy", ("http://" + tinyEntry).c_str());
        EXPECT_EQ(drive({other()})[0].rfind("ok ", 0), 0u);
        EXPECT_FALSE(cameThroughSquid("/headers"));
        EXPECT_EQ(drive({list()})[0].rfind("ok ", 0), 0u);
        EXPECT_FALSE(cameThroughSquid("/file/update.json"));
        EnvGuard except("no_proxy", "localhost");
        EXPECT_EQ(drive({other(), list()}).size(), 2u);
        EXPECT_FALSE(cameThroughSquid("/headers"));
        EXPECT_FALSE(cameThroughSquid("/file/update.json"));
        EnvGuard https("https_proxy", ("http://" + tinyEntry).c_str());
        EnvGuard httpUnset("http_proxy", nullptr);
        EXPECT_EQ(drive({other()})[0].rfind("ok ", 0), 0u);
        EXPECT_TRUE(cameThroughSquid("/headers"));
    }
    // Without a proxy of their own, HTTPS URLs take the HTTP proxy's tunnel.
    const int closed = freePort();
    EXPECT_EQ(drive({"https://127.0.0.1:" + std::to_string(closed) + "/"}), std::vector<std::string>{"failed"});
    const std::string tunnel = "CONNECT 127.0.0.1:" + std::to_string(closed);
    EXPECT_NE(squid.log(tunnel).find(tunnel), std::string::npos);
}

// A download that breaks off goes on through the desktop's proxy as well:
// every attempt asks the settings again.
TEST_F(DesktopProxy, EveryAttemptOfAResumedDownloadTakesIt) {
    set("mode", "manual");
    set("host", "127.0.0.1", "http");
    set("port", std::to_string(squid.port()), "http");
    std::string setup;
    for (int i = 0; i < 100000; ++i) setup += static_cast<char>(i * 7);
    writeFile(root / "setup.bin", setup);
    const std::string path = "/flaky/setup.bin?cuts=1&after=30000";
    EXPECT_EQ(drive({"--save", root / "saved.bin", server.url(path)}), std::vector<std::string>{"ok"});
    EXPECT_TRUE(readFile(root / "saved.bin") == setup);
    std::vector<std::string> ranges;
    for (const auto& r : nlohmann::json::parse(plainGet(server.port(), "/_requests"))) {
        if (r["path"] != path) continue;
        ranges.push_back(r["headers"].value("Range", ""));
        EXPECT_NE(r["headers"].value("Via", "").find("squid-test"), std::string::npos) << "every attempt through Squid";
    }
    EXPECT_EQ(ranges, (std::vector<std::string>{"", "bytes=30000-"}));
}

// A PAC script served by our test server sends the list host through Squid,
// after a proxy that is down, and everything else directly. It is fetched
// once for all transfers of a run.
TEST_F(DesktopProxy, AutomaticConfigurationScript) {
    const int down = freePort();
    writeFile(root / "proxy.pac",
              "function FindProxyForURL(url, host) {\n"
              "  if (host == \"localhost\")\n"
              "    return \"PROXY 127.0.0.1:" +
                  std::to_string(down) + "; PROXY 127.0.0.1:" + std::to_string(squid.port()) +
                  "\";\n"
                  "  return \"DIRECT\";\n}\n");
    set("mode", "auto");
    set("autoconfig-url", server.url("/file/proxy.pac"));
    const auto lines = drive({list(), other(), list()}, "timeout 60 dbus-run-session --");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "ok 15 {\"quillbox\":{}}");
    EXPECT_TRUE(cameThroughSquid("/file/update.json"));
    EXPECT_FALSE(cameThroughSquid("/headers"));
    EXPECT_EQ(requestsFor("/file/proxy.pac"), 1u);
    EXPECT_EQ(requestsFor("/file/update.json"), 2u);

    // No session bus to run the script: direct.
    ASSERT_EQ(drive({list()}).size(), 1u);
    EXPECT_FALSE(cameThroughSquid("/file/update.json"));
}

// A script service that takes the question and never answers: the transfer
// stops waiting after its time limit and connects directly. The test waits a
// second of it; the program waits ten.
TEST_F(DesktopProxy, ALookupWithoutAnAnswerConnectsDirectly) {
    EXPECT_EQ(TransferTimings().systemProxyMilliseconds, 10000);
    writeFile(root / "proxy.pac", "function FindProxyForURL(url, host) { return \"PROXY 127.0.0.1:" +
                                      std::to_string(squid.port()) + "\"; }\n");
    set("mode", "auto");
    set("autoconfig-url", server.url("/file/proxy.pac"));
    const auto lines = drive({"--proxy-wait", "1000", list()},
                             "timeout 60 dbus-run-session -- " + quote(QUILLBOX_BINARY_DIR "/tools/silent-pacrunner"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "ok 15 {\"quillbox\":{}}");
    EXPECT_FALSE(cameThroughSquid("/file/update.json"));
    EXPECT_EQ(requestsFor("/file/proxy.pac"), 0u);
}

}  // namespace
