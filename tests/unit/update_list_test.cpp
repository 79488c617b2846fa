// The update list: decoding, acceptance, and the loop's questions, answered
// through the scripted message box.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <vector>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "app/update_list_loop.h"
#include "base/catalogue.h"
#include "base/message_box.h"
#include "base/values.h"
#include "net/proxy_settings.h"
#include "net/update_list.h"
#include "tests/support/fixtures.h"
#include "tests/support/scripted_gui.h"
#include "tests/support/sockets.h"
#include "tests/support/test_site.h"
#include "ui/assemble_page.h"

namespace {

const Text kValidPrefix =
    u"No valid JSON file! Maybe the proxy server returned an error?\r"
    u"The first few received characters were: \"";

class UpdateListLoop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!site.running()) GTEST_SKIP() << "no test server";
    }
    void use(const std::string& location) {
        setProcessValues(T(location));
        fillCatalogue();
        ActiveLanguage = u"en";
    }

    NoProxyEnvironment noProxy;
    TestSite site;
};

TEST_F(UpdateListLoop, EveryFailureAsksWithItsKeyAndExtract) {
    writeFile(site.file("two-spaces.json"), "  {\"a\":1}");
    writeFile(site.file("linefeed.json"), "\n{\"a\":1}");
    writeFile(site.file("letters.json"), std::string(100, 'x'));
    writeFile(site.file("crlf.json"), "a\r\nb");
    writeFile(site.file("spaces.json"), std::string(50, ' '));
    writeFile(site.file("tab.json"), "\t{}");
    writeFile(site.file("html.json"), "<html>\r\n\t<body>Proxy error</body>\r\n</html>");
    writeFile(site.file("zero-first.json"), std::string("\0{\"a\":1}", 8));
    writeFile(site.file("empty.json"), "");

    const std::string refused = "http://127.0.0.1:" + std::to_string(freePort()) + "/update.json";
    SilentListener listener;
    const std::string listening = "127.0.0.1:" + std::to_string(listener.port());
    // After each box's message, the sentence that says what happened.
    const char16_t* const unreachable = u"The server cannot be reached.";
    const char16_t* const empty = u"The server's answer was empty (HTTP 200).";
    const char16_t* const notList = u"The server's answer is not a list of setups (HTTP 200).";
    const char16_t* const noFile = u"There is no file at this location.";
    const char16_t* const scheme = u"Only http and https addresses can be downloaded, also after a redirect.";
#ifdef _WIN32
    // A redirect to a file URL with a drive letter is no address at all there.
    const char16_t* const fileScheme = u"The address is not valid.";
#else
    const char16_t* const fileScheme = scheme;
#endif
    struct Case {
        std::string location;
        const char* key;       // nullptr: accepted
        std::string expected;  // the extract, or the list accepted
        const char16_t* cause;
    } cases[] = {
        {site.url("/file/two-spaces.json"), nullptr, "  {\"a\":1}", nullptr},
        {refused, "errUpdateJson", "", unreachable},
        {"https://127.0.0.1:1/update.json", "errUpdateJson", "", unreachable},
        {site.url("/empty"), "errUpdateJson", "", empty},
        {site.url("/bom"), "errUpdateValid", "\xEF\xBB\xBF{\"a\":1}", notList},
        {site.url("/zero"), nullptr, "{\"a\":1}", nullptr},
        {site.url("/file/zero-first.json"), "errUpdateJson", "", empty},  // cut at its first byte: nothing
        {site.url("/status/404"), "errUpdateValid", "<!DOCTYPE html><html><head><title>404</t",
         u"The server has no file at this address (HTTP 404)."},
        {site.url("/status/503"), "errUpdateValid", "<!DOCTYPE html><html><head><title>503</t",
         u"The server could not answer because of an error on its side (HTTP 503)."},
        {site.url("/status/403"), "errUpdateValid", "<!DOCTYPE html><html><head><title>403</t",
         u"The server refused access to this address (HTTP 403)."},
        {site.url("/file/linefeed.json"), "errUpdateValid", "{\"a\":1}", notList},
        {site.url("/file/letters.json"), "errUpdateValid", std::string(40, 'x'), notList},
        {site.url("/file/crlf.json"), "errUpdateValid", "ab", notList},
        {site.url("/file/spaces.json"), "errUpdateValid", std::string(40, ' '), notList},
        {site.url("/file/tab.json"), "errUpdateValid", "{}", notList},
        {site.url("/file/html.json"), "errUpdateValid", "<html><body>Proxy error</body></htm", notList},
        {"HTTPS://127.0.0.1/update.json", "errUpdateJson", "", noFile},  // not "http": a file path
        {site.file("missing.json"), "errUpdateJson", "", noFile},
        {site.file("empty.json"), "errUpdateJson", "", u"The file is empty."},
        {site.file("letters.json"), "errUpdateValid", std::string(40, 'x'), u"The file is not a list of setups."},
        {site.file("two-spaces.json"), nullptr, "  {\"a\":1}", nullptr},  // read by the program itself
        // HTTP and HTTPS only, redirects included.
        {site.url("/location?" + fileUrl(site.file("two-spaces.json"))), "errUpdateJson", "", fileScheme},
        {site.url("/location?ftp://" + listening + "/update.json"), "errUpdateJson", "", scheme},
        {site.url("/location?gopher://" + listening + "/1update.json"), "errUpdateJson", "", scheme},
        {site.url("/location?" + site.url("/file/two-spaces.json")), nullptr, "  {\"a\":1}", nullptr},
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
            EXPECT_EQ(box.text, localizedMessage(u"errUpdateJson", u"<url>", T(c.location)) + u"\r\r" + c.cause)
                << c.location;
            EXPECT_NE(box.text.find(u"[" + T(c.location) + u"]"), Text::npos);
        } else {
            EXPECT_EQ(box.text, localizedMessage(u"errUpdateValid", u"<extract>", T(c.expected)) + u"\r\r" + c.cause)
                << c.location;
            EXPECT_EQ(box.text.rfind(kValidPrefix + T(c.expected) + u"\"\r", 0), 0u) << c.location;
        }
    }
    EXPECT_FALSE(listener.connected());
}

TEST_F(UpdateListLoop, YesOpensTheProxyPromptAndFetchesAgain) {
    use(site.url("/status/502"));
    scripted::boxAnswers = {BoxAnswer::Yes, BoxAnswer::Yes, BoxAnswer::NotShown};  // no box could be shown: read as No
    EXPECT_FALSE(runUpdateListLoop().has_value());
    EXPECT_EQ(scripted::boxes.size(), 3u);
    EXPECT_EQ(scripted::prompts.size(), 2u);  // cancelled each time: nothing stored
    EXPECT_FALSE(ProxySettings.set);

    // A proxy entered at the prompt applies to the next attempt: the list
    // is served only through a proxy.
    OpenProxies proxies;
    if (proxies.http.empty()) GTEST_SKIP() << "no proxy";
    const std::string hostPort = proxies.http.substr(proxies.http.find("://") + 3);
    writeFile(site.file("list.json"), "{\"quillbox\":{}}");
    use(site.url("/via-only/list.json"));
    scripted::reset();
    scripted::boxAnswers = {BoxAnswer::Yes};
    scripted::dialogAnswers = {T("  " + hostPort + " ")};
    const auto list = runUpdateListLoop();
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, u"{\"quillbox\":{}}");
    EXPECT_EQ(ProxySettings.server, "http://" + hostPort);
}

// The waiting window: shown for an attempt that goes on past half a second,
// gone before any box, back for the next slow attempt; its Cancel ends the
// loop as No does, with no box at all.
TEST_F(UpdateListLoop, ASlowAttemptShowsTheWaitingWindow) {
    writeFile(site.file("list.json"), "{\"quillbox\":{}}");
    use(site.url("/late/1.5/file/list.json"));
    scripted::reset();
    const auto list = runUpdateListLoop();
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, u"{\"quillbox\":{}}");
    ASSERT_EQ(scripted::busyWindows.size(), 1u);
    EXPECT_EQ(scripted::busyWindows[0].first, u"quillbox Setup Selection Tool");
    EXPECT_EQ(scripted::busyWindows[0].second, u"Loading the list of setups...");
    EXPECT_EQ(scripted::openBusyWindows, 0) << "closed before the main window";

    // Two slow failures: a window for each attempt, closed before its box.
    use(site.url("/late/1/status/502"));
    scripted::reset();
    scripted::boxAnswers = {BoxAnswer::Yes, BoxAnswer::No};
    std::vector<int> openAtBox;
    scripted::whileBoxShown = [&] { openAtBox.push_back(scripted::openBusyWindows); };
    EXPECT_FALSE(runUpdateListLoop().has_value());
    EXPECT_EQ(scripted::busyWindows.size(), 2u);
    EXPECT_EQ(openAtBox, (std::vector<int>{0, 0}));
    EXPECT_EQ(scripted::prompts.size(), 1u);
}

TEST_F(UpdateListLoop, CancelWhileTheListLoadsEndsTheLoopWithoutABox) {
    // Accepts the connection and never answers.
    SilentListener listener;
    use("http://127.0.0.1:" + std::to_string(listener.port()) + "/update.json");
    for (const char16_t* language : {u"de", u"en", u"fr"}) {
        scripted::reset();
        scripted::cancelBusyWindow = true;
        ActiveLanguage = language;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(runUpdateListLoop().has_value()) << U(language);
        // Without Cancel the attempt would wait for the stall rule's minute.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << U(language);
        EXPECT_TRUE(scripted::boxes.empty()) << U(language);
        EXPECT_TRUE(scripted::prompts.empty()) << U(language);
        ASSERT_EQ(scripted::busyWindows.size(), 1u) << U(language);
        EXPECT_EQ(scripted::busyWindows[0].second, localizedMessage(u"loadingList")) << U(language);
        EXPECT_EQ(scripted::openBusyWindows, 0) << U(language);
    }
}

TEST_F(UpdateListLoop, ReadsALocalFileButNotOneAnotherProgramHolds) {
    TempFolder folder("local");
    writeFile(folder / "update.json", "\xEF\xBB\xBF  {\"n\":\"M\xC3\xBCller\"}");
    use(folder / "update.json");
    EXPECT_EQ(fetchUpdateList(), u"  {\"n\":\"M\u00FCller\"}");

    // Held by another reader, even one that shares reading: the program
    // reads its list unshared.
    for (const platform::Share share : {platform::Share::Exclusive, platform::Share::Read}) {
        platform::File holder;
        ASSERT_TRUE(holder.openForRead(T(folder / "update.json"), share));
        EXPECT_EQ(fetchUpdateList(), u"");
        scripted::reset();
        scripted::boxAnswers = {BoxAnswer::No};
        EXPECT_FALSE(runUpdateListLoop().has_value());
        ASSERT_EQ(scripted::boxes.size(), 1u);
        EXPECT_EQ(scripted::boxes[0].flags, 20u);
        EXPECT_NE(scripted::boxes[0].text.find(T(folder / "update.json")), Text::npos) << "the path is named";
    }
    EXPECT_EQ(fetchUpdateList(), u"  {\"n\":\"M\u00FCller\"}");
    writeFile(folder / "update.json", "");
    EXPECT_EQ(fetchUpdateList(), u"");
}

#ifndef _WIN32

// While it is fetched, a large list is held once as the bytes received and
// once as the text: the fetch in a child process of its own, whose peak
// memory is measured past what it held before. A third copy (of the bytes)
// would add another size. (Linux only: a child process and its peak.)
TEST_F(UpdateListLoop, ALargeListIsHeldAsBytesAndAsTextOnly) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own memory hides the program's";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer's own memory hides the program's";
#endif
#endif
    const size_t size = 64u << 20;
    writeFile(site.file("large.json"), "{\"a\":\"" + std::string(size - 8, 'q') + "\"}");
    use(site.url("/file/large.json"));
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

#endif

TEST_F(UpdateListLoop, HugeAndDeepListsReachThePage) {
    const std::string huge = "{\"quillbox\":{\"name\":\"" + std::string(50 * 1024 * 1024, 'q') + "\"}}";
    const std::string deep = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    for (const std::string* list : {&huge, &deep}) {
        writeFile(site.file("list.json"), *list);
        use(site.url("/file/list.json"));
        const auto accepted = runUpdateListLoop();
        ASSERT_TRUE(accepted.has_value());
        EXPECT_EQ(accepted->size(), list->size());
        const Text page = assemblePage(*accepted, u"en");
        EXPECT_NE(page.find(u"var updates = " + *accepted + u";"), Text::npos);
    }
    EXPECT_TRUE(scripted::boxes.empty());
}

}  // namespace
