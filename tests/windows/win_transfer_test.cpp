// What only the Windows build shows of the transfers: how its libcurl was
// built, HTTPS over Schannel, and the proxy of the user's Internet
// settings. The cases both builds share are in tests/unit/.
#include <gtest/gtest.h>

#include <windows.h>

#include <curl/curl.h>
#include <pcre.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/values.h"
#include "net/failure_cause.h"
#include "net/http_transfer.h"
#include "net/proxy_settings.h"
#include "platform/platform.h"
#include "tests/support/fixtures.h"
#include "tests/support/sockets.h"

namespace {

TEST(WinBuild, LibcurlAndPcreAreTheConfiguredOnes) {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->ssl_version, nullptr);
    EXPECT_NE(std::strstr(info->ssl_version, "Schannel"), nullptr) << info->ssl_version;
    EXPECT_TRUE(info->features & CURL_VERSION_SSPI);
    EXPECT_TRUE(info->features & CURL_VERSION_SSL);
    EXPECT_FALSE(info->features & CURL_VERSION_LIBZ);
    EXPECT_FALSE(info->features & CURL_VERSION_IDN);
    EXPECT_FALSE(info->features & CURL_VERSION_HTTP2);
    EXPECT_EQ(info->libssh_version, nullptr);
    std::set<std::string> protocols;
    for (const char* const* protocol = info->protocols; *protocol; ++protocol) protocols.insert(*protocol);
    EXPECT_EQ(protocols, (std::set<std::string>{"http", "https"})) << "the build leaves every other protocol out";
    int utf8 = 0;
    ASSERT_EQ(pcre_config(PCRE_CONFIG_UTF8, &utf8), 0);
    EXPECT_EQ(utf8, 1);
}

class WinTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        server = testServer();
        if (server.empty()) GTEST_SKIP() << "no test server";
    }
    Text url(const std::string& path) const { return T(server + path); }
    std::string server;
    TempFolder folder{"transfer"};
};

std::string pattern(size_t n) {
    std::string block;
    for (int c = 32; c < 127; ++c) block += static_cast<char>(c);
    std::string out;
    while (out.size() < n) out += block;
    return out.substr(0, n);
}

TEST_F(WinTransfer, HttpsThroughSchannel) {
    const std::string tls = environmentOr("QUILLBOX_TEST_TLS_SERVER");
    if (tls.empty()) GTEST_SKIP() << "no TLS test server";
    // Wine's Schannel makes the TLS connection but leaves the certificate
    // unchecked (Windows checks it, and its revocation, for libcurl), so the
    // test server's own certificate passes here; what is tested is the
    // transfer over Schannel itself.
    EXPECT_EQ(downloadToMemory(T(tls + "/bytes/5000")).value_or("<failed>"), pattern(5000));
    EXPECT_EQ(downloadToFile(T(tls + "/redirect/2"), T(folder / "tls.bin")), 1);
    EXPECT_EQ(readFile(folder / "tls.bin"), "redirected");
}

// What a failure box tells of a download over the Win32 layer: a target
// that another program holds (a sharing violation), an error page, a
// server that is not there, a name that does not resolve, a body that
// breaks off.
TEST_F(WinTransfer, FailuresSayWhy) {
    fillCatalogue();
    ActiveLanguage = u"en";
    auto causeOf = [&](const Text& address, const std::string& target) {
        TransferControl control;
        downloadToFile(address, T(target), &control);
        return transferFailureCause(control.report);
    };
    platform::File other;
    ASSERT_TRUE(other.create(T(folder / "held.exe"), platform::Share::Exclusive));
    EXPECT_EQ(causeOf(url("/bytes/6000"), folder / "held.exe"), u"The file is in use by another program.");
    other.close();
    EXPECT_EQ(causeOf(url("/status/404"), folder / "page.html"), u"The server has no file at this address (HTTP 404).");
    EXPECT_EQ(causeOf(T("http://127.0.0.1:" + std::to_string(freePort()) + "/setup.exe"), folder / "setup.exe"),
              u"The server cannot be reached.");
    EXPECT_EQ(causeOf(u"http://name-not-found.invalid/setup.exe", folder / "setup.exe"),
              u"The server's name was not found.");
    EXPECT_EQ(causeOf(url("/broken/100000/6000"), folder / "setup.exe"),
              u"The connection broke off when 6 KB of 98 KB had arrived.");
}

// The user's Internet settings as the settings dialog stores them: a
// binary record of flags (2: a manual proxy, 4: a configuration script) and
// the proxy, bypass and script texts. The value in place before the test is
// put back afterwards.
class UsersInternetSettings {
public:
    UsersInternetSettings() {
        RegCreateKeyExW(HKEY_CURRENT_USER, kPath, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_, nullptr);
        DWORD size = 0;
        had_ = RegQueryValueExW(key_, kValue, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
        old_.resize(size);
        if (had_ && size) RegQueryValueExW(key_, kValue, nullptr, nullptr, old_.data(), &size);
    }
    ~UsersInternetSettings() {
        if (had_) {
            RegSetValueExW(key_, kValue, 0, REG_BINARY, old_.data(), static_cast<DWORD>(old_.size()));
        } else {
            RegDeleteValueW(key_, kValue);
        }
        RegCloseKey(key_);
    }
    bool set(DWORD flags, const std::string& proxy, const std::string& bypass, const std::string& script = "") {
        std::vector<BYTE> record;
        auto number = [&](DWORD n) {
            record.insert(record.end(), reinterpret_cast<BYTE*>(&n), reinterpret_cast<BYTE*>(&n) + 4);
        };
        auto text = [&](const std::string& t) {
            number(static_cast<DWORD>(t.size()));
            record.insert(record.end(), t.begin(), t.end());
        };
        number(0x46);
        number(1);
        number(flags);
        text(proxy);
        text(bypass);
        text(script);
        for (int i = 0; i < 8; ++i) number(0);
        return RegSetValueExW(key_, kValue, 0, REG_BINARY, record.data(), static_cast<DWORD>(record.size())) ==
               ERROR_SUCCESS;
    }

private:
    static constexpr const wchar_t* kPath =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
    static constexpr const wchar_t* kValue = L"DefaultConnectionSettings";
    HKEY key_ = nullptr;
    bool had_ = false;
    std::vector<BYTE> old_;
};

// With no proxy entered and none in the environment, the manual proxy of
// the user's Internet settings serves, unless its bypass list names the
// host; an entered or cleared proxy keeps its meaning.
TEST_F(WinTransfer, ThroughTheUsersInternetSettings) {
    const std::string http = environmentOr("QUILLBOX_TEST_HTTP_PROXY");
    if (http.empty()) GTEST_SKIP() << "no proxies";
    const std::string hostPort = http.substr(http.find("://") + 3);
    writeFile(environmentOr("QUILLBOX_TEST_SERVER_ROOT") + "\\system.json", "{\"system\":1}");
    const std::string expected = "{\"system\":1}";
    const Text viaOnly = url("/via-only/system.json");
    auto fetch = [&](const Text& location) { return downloadToMemory(location).value_or("<failed>"); };

    UsersInternetSettings settings;
    ASSERT_TRUE(settings.set(2, hostPort, ""));
    EXPECT_EQ(fetch(viaOnly), expected) << "the manual proxy";
    ASSERT_TRUE(settings.set(2, "http=" + hostPort + ";https=127.0.0.1:1", "*.example.com;127.0.0.*"));
    EXPECT_NE(fetch(viaOnly).find("Error 502"), std::string::npos) << "the bypass list names the host";
    ASSERT_TRUE(settings.set(2, "https=" + hostPort + ";http=127.0.0.1:1", "<local>"));
    EXPECT_EQ(fetch(viaOnly), "<failed>") << "the proxy for http URLs is down";

    // A configuration script. (Wine's WinHTTP answers with the script's
    // first proxy only, so the fall to the next is tested on Linux.)
    writeFile(environmentOr("QUILLBOX_TEST_SERVER_ROOT") + "\\proxy.pac",
              "function FindProxyForURL(url, host) { return \"PROXY " + hostPort + "\"; }");
    ASSERT_TRUE(settings.set(4, "", "", server + "/file/proxy.pac"));
    EXPECT_EQ(fetch(viaOnly), expected) << "the script's proxy";

    ASSERT_TRUE(settings.set(2, "http=" + hostPort, ""));
    setProxySettings(Text());
    EXPECT_NE(fetch(viaOnly).find("Error 502"), std::string::npos) << "cleared: straight to the server";
}

}  // namespace
