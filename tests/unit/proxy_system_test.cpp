// Proxies beyond the entered one: the environment's rules, the desktop's
// settings (manual and by a PAC script), and proxies that ask for
// credentials, against a real Squid. Transfers whose configuration must be
// fresh run in transfer-driver, a process of their own.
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
#include "tests/support/fixtures.h"
#include "tests/support/process_values.h"
#include "tests/support/scripted_gui.h"
#include "tests/support/test_server.h"

namespace {

std::string quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs transfer-driver with args (behind prefix, a command that ends by
// running its arguments) and returns its lines.
std::vector<std::string> drive(const std::vector<std::string>& args, const std::string& prefix = "") {
    std::string command = prefix + " " + quote(QUILLBOX_BINARY_DIR "/tools/transfer-driver");
    for (const std::string& arg : args) command += " " + quote(arg);
    std::vector<std::string> lines;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char line[512];
        while (fgets(line, sizeof line, pipe)) {
            std::string text = line;
            if (!text.empty() && text.back() == '\n') text.pop_back();
            lines.push_back(text);
        }
        pclose(pipe);
    }
    return lines;
}

// A test authority and a server certificate for 127.0.0.1 and localhost
// that it signed: folder/ca.pem, and folder/server.pem with its key.
bool makeAuthority(const std::string& folder) {
    const std::string f = quote(folder);
    const std::string script =
        "cd " + f +
        " && "
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem "
        "-days 2 -subj '/CN=quillbox test authority' -addext basicConstraints=critical,CA:TRUE "
        "-addext keyUsage=critical,keyCertSign,cRLSign && "
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr "
        "-subj /CN=localhost && "
        "printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\nextendedKeyUsage=serverAuth\\n' > server.ext && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile server.ext "
        "-out server.crt && cat server.crt server.key > server.pem";
    return system(("(" + script + ") >/dev/null 2>&1").c_str()) == 0;
}

// A prefix under which the system's trust store holds the test authority
// alone: a mount namespace of the driver's own, so nothing changes for
// anyone else. libcurl reads only the bundle it was built with, never
// SSL_CERT_FILE or CURL_CA_BUNDLE.
std::string trusting(const std::string& caFile) {
    return "unshare -m sh -c 'mount --bind \"$1\" /etc/ssl/certs/ca-certificates.crt && shift && exec \"$@\"' sh " +
           quote(caFile);
}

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

class ProxyFixture : public ProcessValuesTest {
protected:
    void SetUp() override {
        ProcessValuesTest::SetUp();
        ASSERT_GT(server.port(), 0);
        writeFile(root / "update.json", "{\"quillbox\":{}}");
    }

    // Whether the server's last request for path came through Squid.
    bool cameThroughSquid(const std::string& path) {
        const nlohmann::json requests = nlohmann::json::parse(plainGet(server.port(), "/_requests"));
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if ((*it)["path"] == path) return (*it)["headers"].value("Via", "").find("squid-test") != std::string::npos;
        }
        ADD_FAILURE() << "no request for " << path;
        return false;
    }
    std::string squidEntry(const Squid& squid) { return "127.0.0.1:" + std::to_string(squid.port()); }

    NoProxyEnvironment noProxy;
    TempFolder root{"proxies"};
    HttpTestServer server{root.path()};
};

// Each method entered in the dialog's one-line form. With Basic and Digest
// both offered, only the Digest password is right, so only the stronger
// method gets through.
TEST_F(ProxyFixture, SquidWithEachAuthenticationMethod) {
    const Squid::Account anna{"anna", "basic-pw", "digest-pw"};
    struct Case {
        const char* auth;
        std::string credentials;
        bool through;
    } cases[] = {
        {"", "", true},
        {"basic", "anna basic-pw", true},
        {"basic", "anna basic", false},
        {"digest", "anna digest-pw", true},
        {"digest", "anna wrong", false},
        {"ntlm", "anna any", true},
        {"basic digest", "anna digest-pw", true},
        {"basic digest", "", false},
    };
    const std::string list = server.url("/file/update.json");
    for (const Case& c : cases) {
        TempFolder folder("squid");
        Squid squid(folder.path(), c.auth, anna);
        ASSERT_GT(squid.port(), 0) << c.auth;
        scripted::reset();
        scripted::dialogAnswers.push_back(T(squidEntry(squid) + " " + c.credentials));
        fillCatalogue();
        ActiveLanguage = u"en";
        askProxySettings();
        const auto body = downloadToMemory(T(list));
        ASSERT_TRUE(body.has_value()) << c.auth << " " << c.credentials;
        EXPECT_EQ(*body == "{\"quillbox\":{}}", c.through) << c.auth << " " << c.credentials << ": " << *body;
        if (c.through) {
            EXPECT_TRUE(cameThroughSquid("/file/update.json"));
            if (*c.auth) {
                EXPECT_NE(squid.log("TCP_MISS/200").find("TCP_MISS/200"), std::string::npos) << c.auth;
                EXPECT_NE(squid.log("anna").find("anna"), std::string::npos) << c.auth;
            }
        }
    }
}

// Wrong credentials for an HTTPS list: the tunnel is refused, the user is
// told the list could not be fetched and is asked again with the entry.
TEST_F(ProxyFixture, WrongCredentialsForAnHttpsListAskAgain) {
    TempFolder folder("squid");
    Squid squid(folder.path(), "basic", {"anna", "right", ""});
    ASSERT_GT(squid.port(), 0);
    const Text entry = T(squidEntry(squid) + " anna wrong");
    setProcessValues(T("https://127.0.0.1:" + std::to_string(server.port()) + "/update.json"));
    fillCatalogue();
    ActiveLanguage = u"en";
    scripted::boxAnswers = {BoxAnswer::Yes, BoxAnswer::Yes, BoxAnswer::No};
    scripted::dialogAnswers = {entry, u"-1"};
    EXPECT_FALSE(runUpdateListLoop().has_value());
    ASSERT_EQ(scripted::boxes.size(), 3u);
    for (const scripted::Box& box : scripted::boxes) {
        EXPECT_EQ(box.text, localizedMessage(u"errUpdateJson", u"<url>", UpdateListUrl));
    }
    ASSERT_EQ(scripted::prompts.size(), 2u);
    EXPECT_EQ(scripted::prompts[1].defaultText, entry);
    EXPECT_NE(squid.log("CONNECT").find("CONNECT"), std::string::npos);
}

// The HTTPS list and an HTTPS setup through Squid's tunnel, to a server
// whose certificate only the driver's own trust store accepts.
TEST_F(ProxyFixture, HttpsThroughTheTunnel) {
    TempFolder authority("authority");
    ASSERT_TRUE(makeAuthority(authority.path()));
    HttpTestServer tls(root.path(), 90.0, authority / "server.pem");
    ASSERT_GT(tls.port(), 0);
    TempFolder folder("squid");
    Squid squid(folder.path(), "digest", {"anna", "", "pw"});
    ASSERT_GT(squid.port(), 0);
    writeFile(root / "setup.exe", std::string(5000, 'x'));
    const std::string base = "https://127.0.0.1:" + std::to_string(tls.port());
    const std::string setup = folder / "setup.exe";

    const auto lines = drive({"--entry", squidEntry(squid) + " anna pw", base + "/file/update.json", "--save", setup,
                              base + "/file/setup.exe"},
                             trusting(authority / "ca.pem"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "ok 15 {\"quillbox\":{}}");
    EXPECT_EQ(lines[1], "ok");
    EXPECT_EQ(readFile(setup), std::string(5000, 'x'));
    const std::string tunnel = "CONNECT 127.0.0.1:" + std::to_string(tls.port());
    EXPECT_NE(squid.log(tunnel).find(tunnel), std::string::npos);

    // Without the test authority the tunnel opens, but the server is not
    // trusted.
    EXPECT_EQ(drive({"--entry", squidEntry(squid) + " anna pw", base + "/file/update.json"}),
              std::vector<std::string>{"failed"});
}

// A transfer that starts at https follows redirects to https only, for the
// list and for a setup; one that starts at http may go on to https.
TEST_F(ProxyFixture, NoRedirectFromHttpsDownToHttp) {
    TempFolder authority("authority");
    ASSERT_TRUE(makeAuthority(authority.path()));
    HttpTestServer tls(root.path(), 90.0, authority / "server.pem");
    ASSERT_GT(tls.port(), 0);
    writeFile(root / "setup.exe", std::string(6000, 's'));
    const std::string secure = "https://127.0.0.1:" + std::to_string(tls.port());
    const std::string plain = server.url("");
    const std::string setup = authority / "setup.exe";
    const auto lines = drive(
        {secure + "/location?" + plain + "/file/update.json", secure + "/location?" + secure + "/file/update.json",
         plain + "/location?" + secure + "/file/update.json", plain + "/location?" + plain + "/file/update.json",
         "--save", setup, secure + "/location?" + plain + "/file/setup.exe"},
        trusting(authority / "ca.pem"));
    const std::string list = "ok 15 {\"quillbox\":{}}";
    EXPECT_EQ(lines, (std::vector<std::string>{"failed", list, list, list, "failed"}));
    EXPECT_FALSE(fileExists(setup));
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
    TempFolder squidFolder{"squid"};
    Squid squid{squidFolder.path()};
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
// stops waiting after its time limit and connects directly.
TEST_F(DesktopProxy, ALookupWithoutAnAnswerConnectsDirectly) {
    writeFile(root / "proxy.pac", "function FindProxyForURL(url, host) { return \"PROXY 127.0.0.1:" +
                                      std::to_string(squid.port()) + "\"; }\n");
    set("mode", "auto");
    set("autoconfig-url", server.url("/file/proxy.pac"));
    const auto lines =
        drive({list()}, "timeout 60 dbus-run-session -- " + quote(QUILLBOX_BINARY_DIR "/tools/silent-pacrunner"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "ok 15 {\"quillbox\":{}}");
    EXPECT_FALSE(cameThroughSquid("/file/update.json"));
    EXPECT_EQ(requestsFor("/file/proxy.pac"), 0u);
}

}  // namespace
