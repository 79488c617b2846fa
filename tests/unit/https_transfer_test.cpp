// HTTPS with a server only a test authority vouches for, in transfer-driver
// under a trust store of its own: the list and a setup through a proxy's
// tunnel, and redirects that may not leave https.
#include <gtest/gtest.h>

#include "tests/support/driven_transfers.h"

namespace {

class HttpsTransfer : public ProxyFixture {};

// The HTTPS list and an HTTPS setup through Squid's tunnel, to a server
// whose certificate only the driver's own trust store accepts.
TEST_F(HttpsTransfer, HttpsThroughTheTunnel) {
    TempFolder authority("authority");
    ASSERT_TRUE(makeAuthority(authority.path()));
    HttpTestServer tls(root.path(), 90.0, authority / "server.pem");
    ASSERT_GT(tls.port(), 0);
    Squid squid("digest", {"anna", "", "pw"});
    ASSERT_GT(squid.port(), 0);
    writeFile(root / "setup.exe", std::string(5000, 'x'));
    const std::string base = "https://127.0.0.1:" + std::to_string(tls.port());
    const std::string setup = authority / "setup.exe";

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
TEST_F(HttpsTransfer, NoRedirectFromHttpsDownToHttp) {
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

}  // namespace
