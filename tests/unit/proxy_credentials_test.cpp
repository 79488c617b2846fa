// A proxy entered with credentials, against a real Squid: each method the
// one-line form can name, and a wrong password that asks again.
#include <gtest/gtest.h>

#include "app/proxy_question.h"
#include "app/update_list_loop.h"
#include "base/catalogue.h"
#include "base/message_box.h"
#include "base/values.h"
#include "net/http_transfer.h"
#include "net/proxy_settings.h"
#include "net/update_list.h"
#include "tests/support/driven_transfers.h"
#include "tests/support/scripted_gui.h"

namespace {

class ProxyCredentials : public ProxyFixture {};

// Each method entered in the dialog's one-line form. With Basic and Digest
// both offered, only the Digest password is right, so only the stronger
// method gets through.
TEST_F(ProxyCredentials, SquidWithEachAuthenticationMethod) {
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
        Squid squid(c.auth, anna);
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
TEST_F(ProxyCredentials, WrongCredentialsForAnHttpsListAskAgain) {
    Squid squid("basic", {"anna", "right", ""});
    ASSERT_GT(squid.port(), 0);
    const Text entry = T(squidEntry(squid) + " anna wrong");
    setProcessValues(T("https://127.0.0.1:" + std::to_string(server.port()) + "/update.json"));
    fillCatalogue();
    ActiveLanguage = u"en";
    scripted::boxAnswers = {BoxAnswer::Yes, BoxAnswer::Yes, BoxAnswer::No};
    scripted::dialogAnswers = {entry, u"-1"};
    EXPECT_FALSE(runUpdateListLoop().has_value());
    ASSERT_EQ(scripted::boxes.size(), 3u);
    // The test server speaks no TLS; through the proxy the tunnel is refused.
    const char16_t* const causes[] = {u"No secure connection to the server could be made.",
                                      u"The proxy refused the user name or password.",
                                      u"The proxy refused the user name or password."};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(scripted::boxes[i].text,
                  localizedMessage(u"errUpdateJson", u"<url>", UpdateListUrl) + u"\r\r" + causes[i]);
    }
    ASSERT_EQ(scripted::prompts.size(), 2u);
    EXPECT_EQ(scripted::prompts[1].defaultText, entry);
    EXPECT_NE(squid.log("CONNECT").find("CONNECT"), std::string::npos);
}

// Through a proxy, a plain HTTP list gets the proxy's own 407 page: the box
// shows its first characters, and says whom the password did not satisfy.
TEST_F(ProxyCredentials, WrongCredentialsForAnHttpListSayWhy) {
    Squid squid("basic", {"anna", "right", ""});
    ASSERT_GT(squid.port(), 0);
    setProcessValues(T(server.url("/file/update.json")));
    fillCatalogue();
    ActiveLanguage = u"en";
    scripted::dialogAnswers = {T(squidEntry(squid) + " anna wrong")};
    askProxySettings();
    scripted::boxAnswers = {BoxAnswer::No};
    EXPECT_FALSE(runUpdateListLoop().has_value());
    ASSERT_EQ(scripted::boxes.size(), 1u);
    const std::string text = U(scripted::boxes[0].text);
    EXPECT_EQ(text.rfind("No valid JSON file!", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.rfind("?\r\r")), "?\r\rThe proxy refused the user name or password.");
}

}  // namespace
