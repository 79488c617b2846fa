// Programs started with their output captured, and the Windows rules for
// splitting a command line, over a test program of each layer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "setup/runner.h"
#include "tests/support/fixtures.h"

namespace {

const Text kOutput = T(testProgram("quillbox-test-output"));

Text withoutSeparators(const Text& collected, char16_t separator) {
    Text out;
    for (char16_t c : collected) {
        if (c != separator) out += c;
    }
    return out;
}

TEST(RunAndCapture, CollectsEverythingWithSeparators) {
    struct Case {
        const char* name;
        Text parameters;
        Text expected;  // with the separators taken out
    } cases[] = {
        {"no output", u"", u""},
        {"late output", u"sleep 400 bytes 6c617465", u"late"},
        {"a zero byte ends its piece", u"bytes 6162006364", u"ab"},
        // More than a pipe holds, written just before the program ends: it is
        // still in the pipe when the end is seen.
        {"output left after the end", u"repeat 300000 x", Text(300000, u'x')},
        {"pieces in the ANSI code page", u"bytes 80e4", u"\u20AC\u00E4"},
    };
    for (const Case& c : cases) {
        const Text out = runAndCapture(kOutput, c.parameters, Text(), u"\r", true);
        EXPECT_EQ(withoutSeparators(out, u'\r'), c.expected) << c.name;
        if (!c.expected.empty()) {
            EXPECT_EQ(out.back(), u'\r') << c.name << ": a separator follows every piece";
        }
    }
    EXPECT_EQ(runAndCapture(kOutput, u"bytes 80e4", Text(), u"|", true), u"\u20AC\u00E4|");
}

TEST(RunAndCapture, AProgramThatCannotStartGivesTheEmptyText) {
    EXPECT_EQ(runAndCapture(u"no-such-program.exe", Text(), Text(), u"\r", true), u"");
    EXPECT_EQ(runAndCapture(u"C:\\no\\such\\program.exe", Text(), Text(), u"\r", true), u"");
    EXPECT_EQ(runAndCapture(u"", Text(), Text(), u"\r", true), u"");
    EXPECT_EQ(runAndCapture(kOutput, u"cwd", u"C:\\no\\such\\folder", u"\r", true), u"");
}

TEST(RunAndCapture, CancelEndsWhatTheProgramStartedToo) {
    // The program starts a helper that outlives it unless it is ended with
    // it; the helper would leave its mark two seconds later.
    TempFolder folder("cancel");
    const std::string mark = folder / "helper-ran";
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        cancel = true;
    });
    const Text parameters =
        u"spawn 2000 \"" + T(kWindowsLayer ? folder.path() + "\\helper-ran" : mark) + u"\" sleep 30000";
    EXPECT_EQ(runAndCapture(kOutput, parameters, Text(), u"\r", true, &cancel), u"");
    canceller.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    EXPECT_FALSE(fileExists(mark));
}

TEST(RunAndCapture, RunsInTheWorkingDirectoryItIsGiven) {
    TempFolder folder("cwd");
    makeFolders(folder / "work");
    const std::string work = kWindowsLayer ? folder.path() + "\\work" : folder / "work";
    EXPECT_EQ(runAndCapture(kOutput, u"cwd", T(work), u"", true), T(work + "\n"));
}

TEST(RunAndCapture, CommandLinesAreSplitByTheWindowsRules) {
    struct Case {
        Text parameters;
        std::string argv;  // as the program sees its arguments, one per line
    } cases[] = {
        {u"a b  c", "a\nb\nc\n"},
        {u"\"a b\" c", "a b\nc\n"},
        {u"a\\\\b \"c\\\\\"", "a\\\\b\nc\\\n"},
        {u"\\\"x\\\" \"y\"\"z\"", "\"x\"\ny\"z\n"},
        {u"'single quoted' x", "'single\nquoted'\nx\n"},
        {u"Get-AuthenticodeSignature -LiteralPath 'C:\\a b\\s.exe'",
         "Get-AuthenticodeSignature\n-LiteralPath\n'C:\\a\nb\\s.exe'\n"},
    };
    for (const Case& c : cases) {
        const Text out = runAndCapture(kOutput, u"args " + c.parameters, Text(), u"", true);
        EXPECT_EQ(U(out), c.argv) << U(c.parameters);
    }
}

#ifndef _WIN32

// Linux only: the shell's open action is the desktop's (the Windows layer's
// starts are in tests/windows/win_start_test.cpp).
TEST(StartDocument, ProgramsStartDirectlyAndDocumentsThroughTheShell) {
    ShellRecorder shell;
    TempFolder folder("start");
    writeFile(folder / "marker.sh", "#!/bin/sh\ntouch '" + folder / "started" + "'\n");
    chmod((folder / "marker.sh").c_str(), 0755);
    EXPECT_TRUE(startDocument(T(folder / "marker.sh")));
    writeFile(folder / "page.html", "<p>hi</p>");
    EXPECT_TRUE(startDocument(T(folder / "page.html")));
    EXPECT_TRUE(startDocument(u"https://www.tolvane.de/quillbox"));
    const auto calls = shell.calls(2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], folder / "page.html");
    EXPECT_EQ(calls[1], "https://www.tolvane.de/quillbox");
    for (int i = 0; i < 100 && !fileExists(folder / "started"); ++i) usleep(50000);
    EXPECT_TRUE(fileExists(folder / "started"));
}

#endif

}  // namespace
