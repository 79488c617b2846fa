// The install and information buttons' handlers against our HTTP test
// server, real signed files and a recorder in the shell's place.
#include <gtest/gtest.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/catalogue.h"
#include "base/message_box.h"
#include "base/path_size.h"
#include "base/values.h"
#include "net/proxy_settings.h"
#include "setup/activity.h"
#include "setup/target_path.h"
#include "tests/support/fixtures.h"
#include "tests/support/page_calls.h"
#include "tests/support/scripted_gui.h"
#include "tests/support/test_server.h"
#include "ui/bridge.h"
#include "ui/live_work.h"

namespace {

// Builds the handlers' parameter text: a JSON array holding one string, dumped by nlohmann::json
// so that quotes and backslashes in the text come out escaped.
Text argument(const Text& text) { return T(nlohmann::json::array({U(text)}).dump()); }

// Only a JSON array of exactly one element gives a value. A string in it comes back unescaped, and
// a number or null there gives the empty text. Any other shape gives std::nullopt: two elements,
// none, a bare string, an object, unterminated JSON or the empty text.
TEST(SingleTextArgument, OnlyAOneElementArray) {
    struct Case {
        const char16_t* params;
        // std::nullopt stands for no usable argument at all, which the handlers answer with no
        // reply (see UnacceptableArgumentsGetNoReply).
        std::optional<Text> expected;
    } cases[] = {
        {u"[\"https://x/setup.exe\"]", Text(u"https://x/setup.exe")},
        {u"[\"a\\\"b\\u00e4\\\\\"]", Text(u"a\"b\u00E4\\")},
        {u"[\"\"]", Text()},
        {u"[42]", Text()},
        {u"[null]", Text()},
        {u"[\"a\", \"b\"]", std::nullopt},
        {u"[]", std::nullopt},
        {u"\"a\"", std::nullopt},
        {u"{\"0\": \"a\"}", std::nullopt},
        {u"[\"a\"", std::nullopt},
        {u"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(singleTextArgument(c.params), c.expected) << U(c.params);
    }
}

// urlPath keeps what follows the host up to the query, fragment included, and is empty without a
// scheme. A non-ASCII character turns into "?". lastPathSegment takes what follows the last slash
// or backslash and stops at a double quote, so "set\"up.exe" gives "set".
TEST(SetupTargetPath, LastSegmentOfTheUrlPath) {
    struct Case {
        const char16_t* url;
        const char16_t* path;
        const char16_t* segment;
    } cases[] = {
        {u"https://h/dl/setup.exe?lang=de", u"dl/setup.exe", u"setup.exe"},
        {u"https://h/dl/setup.exe#top", u"dl/setup.exe#top", u"setup.exe#top"},
        {u"https://h/dl/my%20setup.exe", u"dl/my%20setup.exe", u"my%20setup.exe"},
        {u"https://h/dl/", u"dl/", u""},
        {u"https://h", u"", u""},
        {u"h/setup.exe", u"", u""},
        {u"https://h/x?a=/b/c.exe", u"x", u"x"},
        {u"https://h/dl/setup\u0142.exe", u"dl/setup?.exe", u"setup?.exe"},
        {u"https://h/a\\b\\c.exe", u"a\\b\\c.exe", u"c.exe"},
        {u"https://h/dl/set\"up.exe", u"dl/set\"up.exe", u"set"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(urlPath(c.url), c.path) << U(c.url);
        EXPECT_EQ(lastPathSegment(urlPath(c.url)), c.segment) << U(c.url);
    }
    // A name quoted at the very start comes back without its quotes and without what follows them;
    // a quoted name after a folder gives the empty text.
    EXPECT_EQ(lastPathSegment(u"\"setup.exe\" -S"), u"setup.exe");
    EXPECT_EQ(lastPathSegment(u"C:\\dl\\\"setup.exe\""), u"");
    EXPECT_EQ(lastPathSegment(u"setup.exe"), u"setup.exe");
}

// Fields are built in declaration order, and the guards depend on it. tmp exists before TMPDIR
// points at it, and the recorder has already put itself at the front of PATH when path appends the
// build's binary folder behind it. root exists before the server that serves it.
class SetupHandlers : public ::testing::Test {
protected:
    // Copies the signing fixtures into the served folder under the names the cases request.
    // other/setup.exe is another signer's file under the maker's file name, and my%20setup.exe
    // keeps the %20 as written, matching the target its case expects.
    void SetUp() override {
        ASSERT_GT(server.port(), 0);
        writeFile(root / "setup.exe", readFile(signingFixture("maker-signed.exe")));
        writeFile(root / "other/setup.exe", readFile(signingFixture("other-signed.exe")));
        writeFile(root / "unsigned.exe", readFile(signingFixture("unsigned.exe")));
        writeFile(root / "my%20setup.exe", readFile(signingFixture("maker-signed.exe")));
        writeFile(root / "small.exe", readFile(signingFixture("small-signed.exe")));
        // Fixtures whose signer subjects show the maker's name in other places or forms; each is
        // served under its own fixture name.
        for (const char* named :
             {"name-ou.exe", "name-comma.exe", "name-quotes.exe", "name-umlaut.exe", "name-ev.exe", "name-macron.exe",
              "name-fullwidth.exe", "name-fullwidth-comma.exe", "name-line-feed.exe", "name-carriage-return.exe"}) {
            writeFile(root / named, readFile(signingFixture(named)));
        }
    }
    // Preloads one OK answer for the box and calls the install handler with the URL as a
    // one-element array. The result is the handler's reply, or nullopt when it gave none.
    std::optional<std::string> run(const std::string& url) {
        scripted::boxAnswers = {BoxAnswer::Ok};
        return page("pb_runSetup", argument(T(url)));
    }
    std::string temp(const std::string& name) { return tmp / name; }

    PageCalls page;
    TempFolder root{"setups"};
    TempFolder tmp{"tmp"};
    EnvGuard tmpdir{"TMPDIR", tmp.path().c_str()};
    EnvGuard trust{"AUTHENTICODE_TRUST_FILE", signingFixture("trust.pem").c_str()};
    // Cleared so that every transfer connects directly to the test server.
    EnvGuard proxy{"http_proxy", nullptr};
    ShellRecorder shell;  // prepends itself to PATH
    EnvGuard path{"PATH", (std::string(getenv("PATH")) + ":" + QUILLBOX_BINARY_DIR).c_str()};
    HttpTestServer server{root.path()};
};

// Each case runs the install handler once. It checks which message appears, if any, whether the
// target file existed while the box was shown and afterwards, and whether the recorder saw the
// setup started.
TEST_F(SetupHandlers, DownloadCheckAndStart) {
    const std::string errDwnld = "Download of [";
    const std::string errSig = "The signature of the downloaded file is invalid!";
    const std::string notSaved = "The file could not be saved.";
    const std::string noName = "The address does not end in a name that a file can have.";
    const std::string unsigned_ = "The file carries no signature.";
    const std::string other = "The file was signed by another publisher: ";
    const std::string scheme = "Only http and https addresses can be downloaded, also after a redirect.";
    // The ftp and gopher redirects point at this listener; the final check proves that nothing
    // ever connected to it.
    SilentListener listener;
    const std::string listening = "127.0.0.1:" + std::to_string(listener.port());
    struct Case {
        std::string url;
        std::string target;  // name in the temporary folder; empty: none
        std::string box;     // start of the message shown; empty: none
        bool started;
        std::string cause = "";  // the sentence after the message
    } cases[] = {
        {server.url("/file/setup.exe?lang=de"), "setup.exe", "", true},
        {server.url("/file/setup.exe#top"), "setup.exe#top", "", true},
        {server.url("/file/my%20setup.exe"), "my%20setup.exe", "", true},
        {server.url("/file/"), "", errDwnld, false, noName},
        {"http://127.0.0.1:" + std::to_string(server.port()), "", errDwnld, false, noName},
        {server.url("/file/setup\xC5\x82.exe"), "", errDwnld, false, notSaved},  // "?" cannot be in a name
        {server.url("/bytes/5119"), "5119", errDwnld, false, "The server sent only 5 KB, too little for a setup."},
        {server.url("/bytes/5120"), "5120", errSig, false, unsigned_},  // big enough: on to the check
        {server.url("/file/small.exe"), "small.exe", errDwnld, false,
         "The server sent only 4 KB, too little for a setup."},
        {server.url("/file/missing.exe"), "missing.exe", errDwnld, false,
         "The server has no file at this address (HTTP 404)."},  // a 404 page is too small
        {server.url("/broken/100000/6000"), "6000", errDwnld, false,
         "The connection broke off when 6 KB of 98 KB had arrived."},
        {server.url("/file/other/setup.exe"), "setup.exe", errSig, false, other + "Other Vendor Ltd."},
        {server.url("/file/unsigned.exe"), "unsigned.exe", errSig, false, unsigned_},
        // The maker's name elsewhere in the signer's subject is not its name.
        {server.url("/file/name-ou.exe"), "name-ou.exe", errSig, false, other + "Evil Corp."},
        {server.url("/file/name-comma.exe"), "name-comma.exe", errSig, false,
         "The file was signed by another publisher."},
        {server.url("/file/name-quotes.exe"), "name-quotes.exe", errSig, false, other + "Evil \"CN=tolvane\" Ltd."},
        {server.url("/file/name-umlaut.exe"), "name-umlaut.exe", errSig, false, other + "tolvane\xC3\xA4 AG."},
        // Names a console would once have printed as the maker's.
        {server.url("/file/name-macron.exe"), "name-macron.exe", errSig, false, other + "Tolv\xC4\x81ne SIA."},
        {server.url("/file/name-fullwidth.exe"), "name-fullwidth.exe", errSig, false,
         other + "\xEF\xBD\x94\xEF\xBD\x8F\xEF\xBD\x8C\xEF\xBD\x96\xEF\xBD\x81\xEF\xBD\x8E\xEF\xBD\x85."},
        {server.url("/file/name-fullwidth-comma.exe"), "name-fullwidth-comma.exe", errSig, false, other + "Evil."},
        {server.url("/file/name-line-feed.exe"), "name-line-feed.exe", errSig, false, other + "tolvane."},
        {server.url("/file/name-carriage-return.exe"), "name-carriage-return.exe", errSig, false, other + "tolvane."},
        {server.url("/file/name-ev.exe"), "name-ev.exe", "", true},
        {"http://127.0.0.1:" + std::to_string(freePort()) + "/setup.exe", "", errDwnld, false,
         "The server cannot be reached."},
        // HTTP and HTTPS only, redirects included, even for a signed setup.
        {"file://" + root / "setup.exe", "setup.exe", errDwnld, false, scheme},
        {server.url("/location?file://" + root / "setup.exe"), "location", errDwnld, false, scheme},
        {server.url("/location?ftp://" + listening + "/setup.exe"), "location", errDwnld, false, scheme},
        {server.url("/location?gopher://" + listening + "/1setup.exe"), "location", errDwnld, false, scheme},
    };
    // The recorder's calls accumulate over the whole test, so the n-th started case must be its
    // n-th call.
    size_t starts = 0;
    for (const Case& c : cases) {
        // Clears the boxes, answers and hook left by the previous case.
        scripted::reset();
        bool presentAtBox = false;
        // Runs while the box is on screen, so it records whether the target still existed at that
        // moment; every failure must have removed it before showing the message.
        scripted::whileBoxShown = [&] { presentAtBox = !c.target.empty() && fileExists(temp(c.target)); };
        // A file that is not part of any download. It is checked after every case, so neither
        // cleanup nor a failed write may touch other files in the folder.
        writeFile(temp("keep.txt"), "kept");
        EXPECT_EQ(run(c.url), "{ }") << c.url;
        EXPECT_FALSE(presentAtBox) << c.url << ": removed before the message";
        if (c.box.empty()) {
            EXPECT_TRUE(scripted::boxes.empty()) << c.url;
        } else {
            ASSERT_EQ(scripted::boxes.size(), 1u) << c.url;
            EXPECT_EQ(U(scripted::boxes[0].text).rfind(c.box, 0), 0u) << c.url;
            // Signature failures show with flags 16, download failures with 0.
            EXPECT_EQ(scripted::boxes[0].flags, c.box == errSig ? 16u : 0u) << c.url;
            if (c.box == errDwnld) {
                EXPECT_NE(U(scripted::boxes[0].text).find("[" + c.url + "]"), std::string::npos) << c.url;
            }
            // The cause is whatever follows the last carriage return in the message text.
            EXPECT_EQ(U(scripted::boxes[0].text).substr(U(scripted::boxes[0].text).rfind('\r') + 1), c.cause) << c.url;
        }
        if (!c.target.empty()) {
            // A target that was written stays only when the setup was verified and started.
            EXPECT_EQ(fileExists(temp(c.target)), c.started) << c.url << ": only a verified setup stays";
        }
        EXPECT_EQ(readFile(temp("keep.txt")), "kept") << c.url;
        if (c.started) {
            ++starts;
            const auto calls = shell.calls(starts);
            ASSERT_EQ(calls.size(), starts) << c.url;
            EXPECT_EQ(calls.back(), temp(c.target)) << c.url;
        }
    }
    // After a pause for any late start, it asks for one call more than were counted; only the
    // counted starts may be there.
    usleep(500000);
    EXPECT_EQ(shell.calls(starts + 1, 0).size(), starts) << "nothing else was ever started";
    // The scheme check refused each redirect before any connection was made to the listener.
    EXPECT_FALSE(listener.connected());
}

// Both setups land on the same target name. The second overwrites the first before it is checked
// and started.
TEST_F(SetupHandlers, ASecondDownloadReplacesTheFirst) {
    writeFile(root / "suffix/setup.exe", readFile(signingFixture("maker-suffix.exe")));
    EXPECT_EQ(run(server.url("/file/setup.exe")), "{ }");
    EXPECT_TRUE(readFile(temp("setup.exe")) == readFile(signingFixture("maker-signed.exe")));
    EXPECT_EQ(shell.calls(1).size(), 1u);
    EXPECT_EQ(run(server.url("/file/suffix/setup.exe")), "{ }");
    EXPECT_TRUE(readFile(temp("setup.exe")) == readFile(signingFixture("maker-suffix.exe")));
    EXPECT_EQ(shell.calls(2).size(), 2u);
    // A failed check removes the earlier setup too: it was replaced first.
    EXPECT_EQ(run(server.url("/file/other/setup.exe")), "{ }");
    // The third download replaced the earlier file first, so its failed check leaves no setup.exe
    // at all.
    EXPECT_FALSE(fileExists(temp("setup.exe")));
    ASSERT_EQ(scripted::boxes.size(), 1u);
    EXPECT_EQ(scripted::boxes[0].flags, 16u);
    usleep(500000);
    // Three calls are asked for and two are there: the failed download started nothing.
    EXPECT_EQ(shell.calls(3, 0).size(), 2u);
}

TEST_F(SetupHandlers, AFileThatCannotBeRemovedIsNeverStarted) {
    // A folder in the way of the download, and a signed setup that another
    // program holds open: neither can be replaced or removed, the download
    // fails, and what is there is not started.
    makeFolders(temp("setup.exe"));
    EXPECT_EQ(run(server.url("/file/setup.exe")), "{ }");
    ASSERT_EQ(scripted::boxes.size(), 1u);
    EXPECT_EQ(U(scripted::boxes[0].text).rfind("Download of [", 0), 0u);
    // The folder in the way is left as it was.
    EXPECT_EQ(platform::pathKind(T(temp("setup.exe"))), platform::PathKind::Directory);

    writeFile(temp("held.exe"), readFile(signingFixture("maker-signed.exe")));
    writeFile(root / "held.exe", readFile(signingFixture("maker-signed.exe")));
    // Holds held.exe open for the rest of the test, sharing read access only. The download of the
    // same name must then fail and leave the held file where it is.
    platform::File holder;
    ASSERT_TRUE(holder.openForRead(T(temp("held.exe")), platform::Share::Read));
    scripted::reset();
    EXPECT_EQ(run(server.url("/file/held.exe")), "{ }");
    ASSERT_EQ(scripted::boxes.size(), 1u);
    EXPECT_EQ(U(scripted::boxes[0].text).rfind("Download of [", 0), 0u);
    EXPECT_TRUE(fileExists(temp("held.exe")));

    usleep(500000);
    // Neither the folder nor the held file was ever started.
    EXPECT_TRUE(shell.calls(1, 0).empty());
}

TEST_F(SetupHandlers, NoTemporaryFolderNoDownload) {
    // A signed setup of the same name in the current folder: neither
    // replaced, removed nor started.
    TempFolder current("current");
    writeFile(current / "setup.exe", readFile(signingFixture("maker-signed.exe")));
    // An existing folder whose path temporaryFolder() rejects for its length, beside a folder that
    // does not exist.
    const std::string tooLong =
        tmp / (std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(60, 'c'));
    makeFolders(tooLong);
    // The server logs every request, including this read of its log. Afterwards exactly one more
    // is expected, the test's own second read, so neither folder led to a download.
    const size_t before = nlohmann::json::parse(plainGet(server.port(), "/_requests")).size();
    for (const std::string& folder : {std::string("/nonexistent/folder"), tooLong}) {
        EnvGuard env("TMPDIR", folder.c_str());
        ASSERT_EQ(temporaryFolder(), u"") << folder;
        // Runs with the current folder holding a signed setup.exe, so any write or start there
        // would show in the final checks.
        CurrentFolder inside(current.path());
        scripted::reset();
        const std::string url = server.url("/file/setup.exe");
        EXPECT_EQ(run(url), "{ }") << folder;
        ASSERT_EQ(scripted::boxes.size(), 1u) << folder;
        // The whole text is expected: the localized download error for the URL, two carriage
        // returns, then the cause.
        EXPECT_EQ(scripted::boxes[0].text,
                  localizedMessage(u"errDwnld", u"<url>", T(url)) + u"\r\rThere is no folder for temporary files.")
            << folder;
        EXPECT_EQ(scripted::boxes[0].flags, 0u) << folder;
    }
    EXPECT_TRUE(readFile(current / "setup.exe") == readFile(signingFixture("maker-signed.exe")));
    EXPECT_EQ(nlohmann::json::parse(plainGet(server.port(), "/_requests")).size(), before + 1) << "our own look only";
    usleep(300000);
    EXPECT_TRUE(shell.calls(1, 0).empty());
}

TEST_F(SetupHandlers, ANameThatIsNoPlainFileIsNeverWritten) {
    // A stream of another file, a device, a name Windows would cut: the
    // download fails before any request, and nothing in the folder changes.
    writeFile(temp("setup.exe"), "earlier");
    const size_t before = nlohmann::json::parse(plainGet(server.port(), "/_requests")).size();
    for (const char* name :
         {"setup.exe:evil.exe", "CON", "nul.exe", "COM1.msi", "LPT1", "setup.exe.", "setup.exe%20"}) {
        scripted::reset();
        std::string url = server.url("/file/") + name;
        // The last name becomes a URL that ends in a literal space, "setup.exe ".
        if (url.size() > 3 && url.compare(url.size() - 3, 3, "%20") == 0) url.replace(url.size() - 3, 3, " ");
        EXPECT_EQ(run(url), "{ }") << name;
        ASSERT_EQ(scripted::boxes.size(), 1u) << name;
        EXPECT_EQ(scripted::boxes[0].text, localizedMessage(u"errDwnld", u"<url>", T(url)) +
                                               u"\r\rThe address does not end in a name that a file can have.")
            << name;
    }
    // Only the test's own read of the log is new: every name was refused before any request.
    EXPECT_EQ(nlohmann::json::parse(plainGet(server.port(), "/_requests")).size(), before + 1) << "our own look only";
    // The file already in the folder under the same name keeps its content.
    EXPECT_EQ(readFile(temp("setup.exe")), "earlier");
    usleep(300000);
    EXPECT_TRUE(shell.calls(1, 0).empty());
}

TEST_F(SetupHandlers, ACloseAsTheCheckEndsStartsNothing) {
    // The work runs on a worker while the window is served; the user closes
    // the window in the moment the signature check of a valid setup ends.
    PageCalls served([](const std::function<void()>& work, SetupActivity& activity) {
        // The scripted window's close is tied to the activity being in its Checking phase;
        // serveWindowWhile then serves it while the work runs.
        scripted::closeOnWake = activity.phase == SetupPhase::Checking;
        serveWindowWhile(nullptr, work, activity, nullptr);
    });
    scripted::boxAnswers = {BoxAnswer::Ok};
    EXPECT_EQ(served("pb_runSetup", argument(T(server.url("/file/setup.exe")))), "{ }");
    // The close wins over the successful check: no message, the file is removed and nothing
    // starts.
    EXPECT_TRUE(scripted::closeRequest);
    EXPECT_TRUE(scripted::boxes.empty());
    EXPECT_FALSE(fileExists(temp("setup.exe")));
    usleep(500000);
    EXPECT_TRUE(shell.calls(1, 0).empty());
}

TEST_F(SetupHandlers, UnacceptableArgumentsGetNoReply) {
    // Arrays of other than one element, text that is no JSON, and an object get no reply from
    // either handler and show nothing.
    for (const char16_t* params : {u"[]", u"[\"a\", \"b\"]", u"not json", u"{}"}) {
        EXPECT_FALSE(page("pb_runSetup", params).has_value()) << U(params);
        EXPECT_FALSE(page("pb_openUrl", params).has_value()) << U(params);
    }
    EXPECT_TRUE(scripted::boxes.empty());
    // A number is the empty URL: the download fails and says so.
    scripted::boxAnswers = {BoxAnswer::Ok};
    EXPECT_EQ(page("pb_runSetup", u"[5]"), "{ }");
    ASSERT_EQ(scripted::boxes.size(), 1u);
    // A number becomes the empty URL, and it appears as empty brackets in the message.
    EXPECT_EQ(U(scripted::boxes[0].text).rfind("Download of [] failed!", 0), 0u);
}

TEST_F(SetupHandlers, LinksAreOpenedNeverRun) {
    TempFolder folder("links");
    writeFile(folder / "run.sh", "#!/bin/sh\ntouch '" + folder / "ran" + "'\n");
    chmod((folder / "run.sh").c_str(), 0755);
    const char16_t* opened[] = {u"https://www.tolvane.de/info", u"HTTP://example.org/a", u"mailto:support@tolvane.de"};
    const Text refused[] = {
        T(folder / "run.sh"),
        u"C:\\Windows\\System32\\cmd.exe",
        u"\"C:\\Windows\\System32\\cmd.exe\" /c calc",
        T("file://" + folder / "run.sh"),
        u"javascript:alert(1)",
        u" https://leading.space/",
    };
    // Refused links still get the reply "{ }". value_or turns a missing reply into a mismatch
    // instead of an exception.
    for (const Text& link : refused) {
        EXPECT_EQ(page("pb_openUrl", argument(link)).value_or(""), "{ }") << U(link);
    }
    for (const char16_t* link : opened) EXPECT_EQ(page("pb_openUrl", argument(link)), "{ }");
    // Exactly three calls: only the three opened links reached the shell, an uppercase scheme
    // included.
    const auto calls = shell.calls(3);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "https://www.tolvane.de/info");
    EXPECT_EQ(calls[2], "mailto:support@tolvane.de");
    usleep(300000);
    // The local script never ran, neither as a path nor as a file: URL.
    EXPECT_FALSE(fileExists(folder / "ran"));
    EXPECT_TRUE(scripted::boxes.empty());
}

TEST_F(SetupHandlers, DiskFullWhileWritingASetup) {
    // In a child: a file size limit makes the write fail (SIGXFSZ ignored,
    // so the write returns an error instead of ending the process).
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        // Far below the 100000 bytes requested, so the write fails partway through the body.
        struct rlimit limit = {20000, 20000};
        setrlimit(RLIMIT_FSIZE, &limit);
        scripted::boxAnswers = {BoxAnswer::Ok};
        const auto reply = page("pb_runSetup", T("[\"" + server.url("/bytes/100000") + "\"]"));
        const bool told = scripted::boxes.size() == 1 && U(scripted::boxes[0].text).rfind("Download of [", 0) == 0;
        // _exit ends the child without running destructors, so the fixture's server and folders,
        // which the parent still uses, are not torn down from the child. The exit code reports all
        // three conditions at once.
        _exit(reply == std::optional<std::string>("{ }") && told && !fileExists(tmp / "100000") ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The parent checks the folder too: no partial download may remain.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(fileExists(tmp / "100000"));
}

TEST_F(SetupHandlers, SetupSwappedBeforeItsCheck) {
    // A powershell.exe found first on PATH that changes the downloaded file
    // just before the real check runs.
    TempFolder wrapper("wrapper");
    const std::string real = std::string(QUILLBOX_BINARY_DIR) + "/powershell.exe";
    const std::string unsigned_ = signingFixture("unsigned.exe");
    struct Case {
        const char* name;
        std::string action;
    } cases[] = {
        {"deleted", "rm -f '" + tmp / "setup.exe" + "'"},
        {"replaced by an unsigned file", "cp '" + unsigned_ + "' '" + tmp / "setup.exe" + "'"},
    };
    for (const Case& c : cases) {
        // The wrapper script alters the downloaded setup and then hands its arguments to the real
        // powershell.exe from the build folder.
        writeFile(wrapper / "powershell.exe", "#!/bin/sh\n" + c.action + "\nexec '" + real + "' \"$@\"\n");
        chmod((wrapper / "powershell.exe").c_str(), 0755);
        // Scoped to one case, so each case puts only its own wrapper first on PATH.
        EnvGuard wrappedFirst("PATH", (wrapper.path() + ":" + getenv("PATH")).c_str());
        scripted::reset();
        scripted::boxAnswers = {BoxAnswer::Ok};
        EXPECT_EQ(page("pb_runSetup", T("[\"" + server.url("/file/setup.exe") + "\"]")), "{ }") << c.name;
        ASSERT_EQ(scripted::boxes.size(), 1u) << c.name;
        // Whether the file was deleted or swapped, the result is a signature failure shown with
        // flags 16, never a start.
        EXPECT_EQ(scripted::boxes[0].flags, 16u) << c.name;
    }
    usleep(500000);
    EXPECT_TRUE(shell.calls(1, 0).empty()) << "nothing was started";
}

}  // namespace
