// Transfers that fail underneath: a connection broken after any number of
// bytes, a proxy that is down, a certificate nobody vouches for, a server
// that stalls. Nothing may be left behind.
#include <gtest/gtest.h>

#include "base/catalogue.h"
#include "base/message_box.h"
#include "base/values.h"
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
}

TEST_F(FailedTransfer, AStalledTransferEnds) {
    // The server sends 1000 bytes, then nothing for 75 s: the stall limit
    // (under one byte a second for a minute) ends the download first.
    EXPECT_EQ(downloadToFile(T(server.url("/stall/1000")), T(root / "stalled.bin")), 0);
    EXPECT_FALSE(fileExists(root / "stalled.bin"));
}

}  // namespace
