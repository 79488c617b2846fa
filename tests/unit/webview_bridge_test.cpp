// The host side of the bridge format that the WebView2 back end speaks: how a
// page's message is read, and the reply call it runs.
#include <gtest/gtest.h>

#include <string>

#include "platform/webview_bridge.h"

namespace {

// `call` says whether the message must be accepted as a call; id, method and params are the
// expected outputs and matter only when it is.
struct MessageCase {
    const char* name;
    std::string message;
    bool call;
    std::string id, method, params;
};

// params comes back as the raw text of the array, not re-serialised: escapes, "1.50" and inner
// blanks survive, and a bracket inside a string does not end the array. A missing params member
// gives "[]". The id must be a string. The method's escapes are decoded. Anything other than a
// complete object is refused.
TEST(WebViewBridge, ReadsACallWithItsArgumentsAsThePageSerialisedThem) {
    const MessageCase cases[] = {
        {"a call", R"({"id":"ab12","method":"pb_openUrl","params":["https://x/"]})", true, "ab12", "pb_openUrl",
         R"(["https://x/"])"},
        {"no arguments", R"({"id":"1","method":"m","params":[]})", true, "1", "m", "[]"},
        {"arguments kept byte for byte", R"({"id":"1","method":"m","params":["\u00fc",1.50,{"a":"]}\""}]})", true, "1",
         "m", R"(["\u00fc",1.50,{"a":"]}\""}])"},
        {"members in any order, with blanks", R"( { "params" : [ 2 ] , "method" : "m" , "id" : "x" } )", true, "x", "m",
         "[ 2 ]"},
        {"no params member", R"({"id":"1","method":"m"})", true, "1", "m", "[]"},
        {"escapes in the method", R"({"id":"1","method":"a\"b","params":[]})", true, "1", "a\"b", "[]"},
        {"not JSON", "not json", false, "", "", ""},
        {"an array", R"(["id","method"])", false, "", "", ""},
        {"no id", R"({"method":"m","params":[]})", false, "", "", ""},
        {"a number as id", R"({"id":7,"method":"m","params":[]})", false, "", "", ""},
        {"no method", R"({"id":"1","params":[]})", false, "", "", ""},
        {"cut short", R"({"id":"1","method":"m","params":["a)", false, "", "", ""},
        {"empty", "", false, "", "", ""},
    };
    for (const MessageCase& c : cases) {
        std::string id, method, params;
        EXPECT_EQ(platform::parseBridgeMessage(c.message, id, method, params), c.call) << c.name;
        // Outputs of refused messages are left unchecked, so a refusal may leave id, method and
        // params in any state.
        if (!c.call) continue;
        EXPECT_EQ(id, c.id) << c.name;
        EXPECT_EQ(method, c.method) << c.name;
        EXPECT_EQ(params, c.params) << c.name;
    }
}

// The result goes in as a double-quoted JavaScript string literal with its quotes escaped, and an
// empty result becomes undefined rather than "". The status number is copied as is.
TEST(WebViewBridge, RepliesWithStringLiteralsAndUndefinedForNoResult) {
    EXPECT_EQ(platform::replyScript("ab", 0, "{ }"), R"(window.__webview__.onReply("ab", 0, "{ }"))");
    EXPECT_EQ(platform::replyScript("ab", 0, ""), R"(window.__webview__.onReply("ab", 0, undefined))");
    EXPECT_EQ(platform::replyScript("ab", 1, "\"q\"</script>"),
              R"(window.__webview__.onReply("ab", 1, "\"q\"</script>"))");
    // Bytes that are not UTF-8 cannot break the script.
    EXPECT_EQ(platform::replyScript("ab", 0, "\xff"), "window.__webview__.onReply(\"ab\", 0, \"\xEF\xBF\xBD\")");
}

}  // namespace
