// Transfers that fail underneath: a connection broken after any number of
// bytes, a proxy that is down, a certificate nobody vouches for, a server
// that stalls. Nothing may be left behind.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "app/update_list_loop.h"
#include "base/catalogue.h"
#include "base/message_box.h"
#include "base/values.h"
#include "net/failure_cause.h"
#include "net/http_transfer.h"
#include "net/proxy_settings.h"
#include "net/update_list.h"
#include "tests/support/fixtures.h"
#include "tests/support/scripted_gui.h"
#include "tests/support/test_server.h"

namespace {

class FailedTransfer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_GT(server.port(), 0); }

    // The sentence a failure box adds for a download of url to path.
    Text causeOf(const std::string& url, const std::string& path) {
        fillCatalogue();
        ActiveLanguage = u"en";
        TransferControl control;
        EXPECT_EQ(downloadToFile(T(url), T(path), &control), 0) << url;
        return transferFailureCause(control.report);
    }

    NoProxyEnvironment noProxy;
    TempFolder root{"failed-transfers"};
    HttpTestServer server{root.path(), 75.0};
};

TEST_F(FailedTransfer, ConnectionBrokenAfterAnyNumberOfBytes) {
    for (int sent : {0, 1, 1000, 16383, 16384, 65536, 99999}) {
        const std::string url = server.url("/broken/100000/" + std::to_string(sent));
        EXPECT_FALSE(downloadToMemory(T(url)).has_value()) << sent;
        writeFile(root / "target.bin", "old");
        EXPECT_EQ(downloadToFile(T(url), T(root / "target.bin")), 0) << sent;
        EXPECT_FALSE(fileExists(root / "target.bin")) << sent;
    }
}

TEST_F(FailedTransfer, ProxyDown) {
    setProxySettings(T("http://127.0.0.1:" + std::to_string(freePort())));
    EXPECT_FALSE(downloadToMemory(T(server.url("/bytes/10"))).has_value());
    EXPECT_EQ(downloadToFile(T(server.url("/bytes/10")), T(root / "x.bin")), 0);
    EXPECT_FALSE(fileExists(root / "x.bin"));
    setProcessValues(T(server.url("/bytes/10")));
    fillCatalogue();
    ActiveLanguage = u"en";
    scripted::boxAnswers = {BoxAnswer::No};
    EXPECT_FALSE(runUpdateListLoop().has_value());
    ASSERT_EQ(scripted::boxes.size(), 1u);
    EXPECT_EQ(U(scripted::boxes[0].text).rfind("Unable to download or open [", 0), 0u);
    const std::string text = U(scripted::boxes[0].text);
    EXPECT_EQ(text.substr(text.rfind("?\r\r")), "?\r\rThe proxy server cannot be reached.");
}

// A proxy that the environment names is a proxy too: when it cannot be
// reached, the box says so, not that the server cannot be.
TEST_F(FailedTransfer, AProxyFromTheEnvironmentIsToldAsTheProxy) {
    const std::string closed = "http://127.0.0.1:" + std::to_string(freePort());
    {
        EnvGuard env("http_proxy", closed.c_str());
        EXPECT_EQ(causeOf(server.url("/bytes/6000"), root / "setup.exe"), u"The proxy server cannot be reached.");
    }
    {
        // Excluded by no_proxy: a direct connection, to a server that is not there.
        EnvGuard env("http_proxy", closed.c_str());
        EnvGuard excluded("no_proxy", "127.0.0.1");
        EXPECT_EQ(causeOf("http://127.0.0.1:" + std::to_string(freePort()) + "/setup.exe", root / "setup.exe"),
                  u"The server cannot be reached.");
    }
}

TEST_F(FailedTransfer, UntrustedCertificate) {
    const std::string pem = root / "server.pem";
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
        pem + "' -out '" + pem + ".crt' 2>/dev/null && cat '" + pem + ".crt' >> '" + pem + "'";
    ASSERT_EQ(system(command.c_str()), 0);
    HttpTestServer https(root.path(), 90.0, pem);
    ASSERT_GT(https.port(), 0);
    const std::string url = "https://127.0.0.1:" + std::to_string(https.port()) + "/bytes/6000";
    EXPECT_FALSE(downloadToMemory(T(url)).has_value());
    EXPECT_EQ(downloadToFile(T(url), T(root / "setup.exe")), 0);
    EXPECT_FALSE(fileExists(root / "setup.exe"));
    EXPECT_EQ(causeOf(url, root / "setup.exe"), u"The server's certificate is not trusted.");
}

TEST_F(FailedTransfer, AStalledTransferEnds) {
    // The shipped rule: under one byte a second for a minute.
    EXPECT_EQ(TransferTimings().stallSeconds, 60);
    // The server sends 1000 bytes, then nothing for 75 s: the stall limit,
    // here shortened to 2 s, ends the download first.
    const long before = TransferTiming.stallSeconds;
    TransferTiming.stallSeconds = 2;
    EXPECT_EQ(downloadToFile(T(server.url("/stall/1000")), T(root / "stalled.bin")), 0);
    EXPECT_FALSE(fileExists(root / "stalled.bin"));
    TransferTiming.stallSeconds = before;
}

// A name that cannot resolve (".invalid" never does), of the server or of
// the proxy; a proxy entry whose port is no number from 1 to 65535 is told
// as such, not as a name.
TEST_F(FailedTransfer, NamesThatDoNotResolve) {
    EXPECT_EQ(causeOf("http://name-not-found.invalid/setup.exe", root / "setup.exe"),
              u"The server's name was not found.");
    const struct {
        const char* proxy;
        const char16_t* cause;
    } cases[] = {
        {"http://proxy-not-found.invalid:3128", u"The proxy server's name was not found."},
        {"proxy-not-found.invalid", u"The proxy server's name was not found."},
        {"127.0.0.1:abc", u"The proxy server's port is not a number from 1 to 65535."},
        {"127.0.0.1:99999", u"The proxy server's port is not a number from 1 to 65535."},
        {"127.0.0.1:", u"The proxy server's port is not a number from 1 to 65535."},
        {"socks5h://user:pass@127.0.0.1:3x", u"The proxy server's port is not a number from 1 to 65535."},
        {"[::1]:x", u"The proxy server's port is not a number from 1 to 65535."},
    };
    for (const auto& c : cases) {
        setProxySettings(T(c.proxy));
        EXPECT_EQ(causeOf(server.url("/bytes/6000"), root / "setup.exe"), c.cause) << c.proxy;
    }
    ProxySettings = ProxySettingsRecord();
}

// The stall rule's own sentence, with its time: no data for so many seconds.
TEST_F(FailedTransfer, AStallIsToldAsSuch) {
    const long before = TransferTiming.stallSeconds;
    TransferTiming.stallSeconds = 2;
    EXPECT_EQ(causeOf(server.url("/stall/1000"), root / "stalled.bin"), u"No data arrived for 2 seconds.");
    TransferTiming.stallSeconds = before;
}

// The target file held by another program, or a disk that is full.
TEST_F(FailedTransfer, TheTargetFileSaysWhatStoppedIt) {
    platform::File other;
    ASSERT_TRUE(other.create(T(root / "held.exe"), platform::Share::Exclusive));
    EXPECT_EQ(causeOf(server.url("/bytes/6000"), root / "held.exe"), u"The file is in use by another program.");
    other.close();
#ifndef _WIN32
    // A small file system of its own, seen only by a child in a mount
    // namespace of its own, runs full after 64 KB.
    TempFolder small("small-disk");
    const pid_t child = fork();
    if (child == 0) {
        const bool mounted = unshare(CLONE_NEWNS) == 0 &&
                             mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                             mount("tmpfs", small.path().c_str(), "tmpfs", 0, "size=64k") == 0;
        if (!mounted) _exit(2);
        _exit(causeOf(server.url("/bytes/200000"), small / "setup.exe") == u"The disk is full." ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a full disk is told as such";
#endif
    EXPECT_EQ(causeOf(server.url("/bytes/6000"), root / "no/such/folder/setup.exe"), u"The file could not be saved.");
}

// Each cause reads in the active language, sizes with its units and
// decimal sign.
TEST_F(FailedTransfer, CausesInEachLanguage) {
    fillCatalogue();
    TransferReport broken;
    broken.fault = TransferFault::BrokenOff;
    broken.attempts = 3;
    broken.received = 9961472;
    broken.total = 52428800;
    TransferReport login;
    login.status = 407;
    struct Case {
        const char16_t* language;
        const TransferReport& report;
        Text cause;
    } cases[] = {
        {u"en", broken, u"The connection broke off after 3 attempts, when 9.5 MB of 50 MB had arrived."},
        {u"de", broken, u"Die Verbindung brach nach 3 Versuchen ab, als 9,5 MB von 50 MB angekommen waren."},
        {u"fr", broken,
         u"La connexion s'est interrompue après 3 tentatives, alors que 9,5 Mo sur 50 Mo étaient arrivés."},
        {u"en", login, u"The proxy refused the user name or password."},
        {u"de", login, u"Der Proxy-Server hat den Benutzernamen oder das Passwort abgelehnt."},
        {u"fr", login, u"Le serveur proxy a refusé le nom d'utilisateur ou le mot de passe."},
    };
    for (const Case& c : cases) {
        ActiveLanguage = c.language;
        EXPECT_EQ(transferFailureCause(c.report), c.cause) << U(c.language);
    }
    struct Size {
        int64_t bytes;
        const char16_t* en;
        const char16_t* fr;
    } sizes[] = {
        {0, u"0 bytes", u"0 octets"},
        {1023, u"1023 bytes", u"1023 octets"},
        {1024, u"1 KB", u"1 Ko"},
        {1025, u"2 KB", u"2 Ko"},
        {1048576, u"1 MB", u"1 Mo"},
        {1572864, u"1.5 MB", u"1,5 Mo"},
        {1048575LL * 1000, u"1000 MB", u"1000 Mo"},
        {5905580032LL, u"5.5 GB", u"5,5 Go"},
    };
    for (const Size& size : sizes) {
        ActiveLanguage = u"en";
        EXPECT_EQ(byteSize(size.bytes), size.en) << size.bytes;
        ActiveLanguage = u"fr";
        EXPECT_EQ(byteSize(size.bytes), size.fr) << size.bytes;
    }
}

// A status of an error page, as the list loop and the install button tell it.
TEST(HttpStatusCause, EachKindOfStatus) {
    fillCatalogue();
    ActiveLanguage = u"en";
    const struct {
        long status;
        const char16_t* cause;
    } cases[] = {
        {200, u""},
        {304, u""},
        {404, u"The server has no file at this address (HTTP 404)."},
        {410, u"The server has no file at this address (HTTP 410)."},
        {401, u"The server refused access to this address (HTTP 401)."},
        {403, u"The server refused access to this address (HTTP 403)."},
        {407, u"The proxy refused the user name or password."},
        {429, u"The server refused the request (HTTP 429)."},
        {500, u"The server could not answer because of an error on its side (HTTP 500)."},
        {503, u"The server could not answer because of an error on its side (HTTP 503)."},
    };
    for (const auto& c : cases) EXPECT_EQ(httpStatusCause(c.status), c.cause) << c.status;
}

}  // namespace
