// The update list: decoding, acceptance, and the loop's questions, answered
// through the scripted message box.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "app/catalogue.h"
#include "app/message_box.h"
#include "app/values.h"
#include "net/proxy_settings.h"
#include "net/update_list.h"
#include "tests/support/fixtures.h"
#include "tests/support/process_values.h"
#include "tests/support/scripted_gui.h"
#include "tests/support/test_server.h"

namespace {

const Text kValidPrefix = u"No valid JSON file! Maybe the proxy server returned an error?\r"
                          u"The first few received characters were: \"";

class UpdateListLoop : public ProcessValuesTest {
protected:
    void SetUp() override {
        ProcessValuesTest::SetUp();
        ASSERT_GT(server.port(), 0);
    }
    void use(const std::string& location) {
        setProcessValues(T(location));
        fillCatalogue();
        ActiveLanguage = u"en";
    }

    EnvGuard noProxy{"http_proxy", nullptr};
    TempFolder root{"list"};
    HttpTestServer server{root.path()};
};

TEST_F(UpdateListLoop, EveryFailureAsksWithItsKeyAndExtract) {
    writeFile(root / "two-spaces.json", "  {\"a\":1}");
    writeFile(root / "linefeed.json", "\n{\"a\":1}");
    writeFile(root / "letters.json", std::string(100, 'x'));
    writeFile(root / "crlf.json", "a\r\nb");
    writeFile(root / "spaces.json", std::string(50, ' '));
    writeFile(root / "tab.json", "\t{}");
    writeFile(root / "html.json", "<html>\r\n\t<body>Proxy error</body>\r\n</html>");
    writeFile(root / "zero-first.json", std::string("\0{\"a\":1}", 8));

    const std::string refused = "http://127.0.0.1:" + std::to_string(freePort()) + "/update.json";
    SilentListener listener;
    const std::string listening = "127.0.0.1:" + std::to_string(listener.port());
    struct Case {
        std::string location;
        const char* key;         // nullptr: accepted
        std::string expected;    // the extract, or the list accepted
    } cases[] = {
        {server.url("/file/two-spaces.json"), nullptr, "  {\"a\":1}"},
        {refused, "errUpdateJson", ""},
        {"https://127.0.0.1:1/update.json", "errUpdateJson", ""},
        {server.url("/empty"), "errUpdateJson", ""},
        {server.url("/bom"), "errUpdateValid", "\xEF\xBB\xBF{\"a\":1}"},
        {server.url("/zero"), nullptr, "{\"a\":1}"},
        {server.url("/file/zero-first.json"), "errUpdateJson", ""},  // cut at its first byte: nothing
        {server.url("/status/404"), "errUpdateValid", "<!DOCTYPE html><html><head><title>404</t"},
        {server.url("/file/linefeed.json"), "errUpdateValid", "{\"a\":1}"},
        {server.url("/file/letters.json"), "errUpdateValid", std::string(40, 'x')},
        {server.url("/file/crlf.json"), "errUpdateValid", "ab"},
        {server.url("/file/spaces.json"), "errUpdateValid", std::string(40, ' ')},
        {server.url("/file/tab.json"), "errUpdateValid", "{}"},
        {server.url("/file/html.json"), "errUpdateValid", "<html><body>Proxy error</body></htm"},
        {"HTTPS://127.0.0.1/update.json", "errUpdateJson", ""},  // not "http": a file path
        {root / "missing.json", "errUpdateJson", ""},
        {root / "two-spaces.json", nullptr, "  {\"a\":1}"},  // read by the program itself
        // HTTP and HTTPS only, redirects included.
        {server.url("/location?file://" + root / "two-spaces.json"), "errUpdateJson", ""},
        {server.url("/location?ftp://" + listening + "/update.json"), "errUpdateJson", ""},
        {server.url("/location?gopher://" + listening + "/1update.json"), "errUpdateJson", ""},
        {server.url("/location?" + server.url("/file/two-spaces.json")), nullptr, "  {\"a\":1}"},
    };
    for (const Case& c : cases) {
        use(c.location);
        scripted::reset();
        scripted::boxAnswers = {BoxAnswer::No};
        const auto list = runUpdateListLoop();
        if (!c.key) {
            ASSERT_TRUE(list.has_value()) << c.location;
            EXPECT_EQ(U(*list), c.expected) << c.location;
            EXPECT_TRUE(scripted::boxes.empty()) << c.location;
            continue;
        }
        EXPECT_FALSE(list.has_value()) << c.location;
        ASSERT_EQ(scripted::boxes.size(), 1u) << c.location;
        const scripted::Box& box = scripted::boxes[0];
        EXPECT_EQ(box.title, u"quillbox Setup Selection Tool");
        EXPECT_EQ(box.flags, 20u);
        if (std::string(c.key) == "errUpdateJson") {
            EXPECT_EQ(box.text, localizedMessage(u"errUpdateJson", u"<url>", T(c.location))) << c.location;
            EXPECT_NE(box.text.find(u"[" + T(c.location) + u"]"), Text::npos);
        } else {
            EXPECT_EQ(box.text, localizedMessage(u"errUpdateValid", u"<extract>", T(c.expected))) << c.location;
            EXPECT_EQ(box.text.rfind(kValidPrefix + T(c.expected) + u"\"\r", 0), 0u) << c.location;
        }
    }
    EXPECT_FALSE(listener.connected());
}

TEST_F(UpdateListLoop, YesOpensTheProxyPromptAndFetchesAgain) {
    use(server.url("/status/502"));
    scripted::boxAnswers = {BoxAnswer::Yes, BoxAnswer::Yes, BoxAnswer::NotShown};  // no box could be shown: read as No
    EXPECT_FALSE(runUpdateListLoop().has_value());
    EXPECT_EQ(scripted::boxes.size(), 3u);
    EXPECT_EQ(scripted::prompts.size(), 2u);  // cancelled each time: nothing stored
    EXPECT_FALSE(ProxySettings.set);

    // A proxy entered at the prompt applies to the next attempt.
    TempFolder proxyFolder("tinyproxy");
    TinyProxy proxy(proxyFolder.path());
    writeFile(root / "list.json", "{\"quillbox\":{}}");
    use(server.url("/via-only/list.json"));
    scripted::reset();
    scripted::boxAnswers = {BoxAnswer::Yes};
    scripted::dialogAnswers = {T("  127.0.0.1:" + std::to_string(proxy.port()) + " ")};
    const auto list = runUpdateListLoop();
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, u"{\"quillbox\":{}}");
    EXPECT_EQ(ProxySettings.server, "http://127.0.0.1:" + std::to_string(proxy.port()));
    EXPECT_NE(proxy.log().find("/via-only/list.json"), std::string::npos);
}

TEST(UpdateListFile, ReadsALocalFileButNotALockedOne) {
    TempFolder folder("local");
    writeFile(folder / "update.json", "\xEF\xBB\xBF  {\"a\":1}");
    setProcessValues(T(folder / "update.json"));
    EXPECT_EQ(fetchUpdateList(), u"  {\"a\":1}");

    platform::File holder;
    ASSERT_TRUE(holder.openForRead(T(folder / "update.json"), platform::Share::Exclusive));
    EXPECT_EQ(fetchUpdateList(), u"");
    holder.close();
    writeFile(folder / "update.json", "");
    EXPECT_EQ(fetchUpdateList(), u"");
}


// While it is fetched, a large list is held once as the bytes received and
// once as the text: the fetch in a child process of its own, whose peak
// memory is measured past what it held before. A third copy (of the bytes)
// would add another size.
TEST_F(UpdateListLoop, ALargeListIsHeldAsBytesAndAsTextOnly) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own memory hides the program's";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer's own memory hides the program's";
#endif
#endif
    const size_t size = 64u << 20;
    writeFile(root / "large.json", "{\"a\":\"" + std::string(size - 8, 'q') + "\"}");
    use(server.url("/file/large.json"));
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        struct rusage before = {};
        getrusage(RUSAGE_SELF, &before);
        const Text list = fetchUpdateList();
        struct rusage after = {};
        getrusage(RUSAGE_SELF, &after);
        // ru_maxrss is in KiB; the bytes once and the UTF-16 text once make
        // three sizes, a third copy four.
        const double grown = (after.ru_maxrss - before.ru_maxrss) * 1024.0 / size;
        std::fprintf(stderr, "peak growth: %.2f sizes\n", grown);
        _exit(list.size() == size && grown < 3.5 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
