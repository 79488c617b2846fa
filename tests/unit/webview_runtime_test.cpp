// The web view runtime: the presence test over a fixture drive C:, the
// installer written to the temporary folder, run and deleted, the two
// failure messages, and the question at the start of the main flow.
#include <gtest/gtest.h>

#include <string>

#include "base/catalogue.h"
#include "app/main_flow.h"
#include "base/message_box.h"
#include "base/values.h"
#include "probe/webview_runtime.h"
#include "resources/runtime_installer.h"
#include "tests/support/fixtures.h"
#include "tests/support/scripted_gui.h"

namespace {

// Both folders are relative to the fixture drive C: and are joined to it with the fixture's /
// operator.
const std::string kX86Folder = "Program Files (x86)/Microsoft/EdgeWebView/Application";
const std::string kNativeFolder = "Program Files/Microsoft/EdgeWebView/Application";
// The file name the installer gets in the temporary folder, and the bare name used when no
// temporary folder is usable.
const std::string kInstaller = "MicrosoftEdgeWebview2Setup.exe";

// Only a directory at one of the two exact paths counts. A file at that path does not. Neither
// does the parent folder or a sibling whose name merely begins the same way.
TEST(WebViewRuntime, PresentOnlyWhenAFixedFolderIsAFolder) {
    struct Case {
        const char* name;
        std::vector<std::string> folders;
        std::vector<std::string> files;
        bool present;
    } cases[] = {
        {"first folder only", {kX86Folder}, {}, true},
        {"second folder only", {kNativeFolder}, {}, true},
        {"both", {kX86Folder, kNativeFolder}, {}, true},
        {"a file in place of the first", {}, {kX86Folder}, false},
        {"a file in place of the first, the second a folder", {kNativeFolder}, {kX86Folder}, true},
        {"the parent folder only", {"Program Files (x86)/Microsoft/EdgeWebView"}, {}, false},
        {"another version's folder", {"Program Files (x86)/Microsoft/EdgeWebView/Application2"}, {}, false},
        {"none", {}, {}, false},
    };
    for (const Case& c : cases) {
        // A fresh drive for each case, so folders from an earlier case cannot make a later one
        // pass.
        TempFolder drive("drive");
        for (const std::string& folder : c.folders) makeFolders(drive / folder);
        for (const std::string& file : c.files) writeFile(drive / file, "MZ");
        platform::setDriveCFolder(drive.path());
        EXPECT_EQ(webViewRuntimePresent(), c.present) << c.name;
    }
}

// The fixture writes the installer under `tmp` through TMPDIR. It gives `drive` to the probe in
// SetUp and also through an environment variable.
class RuntimeInstaller : public ::testing::Test {
protected:
    void SetUp() override { platform::setDriveCFolder(drive.path()); }
    std::string installerPath() const { return tmp / kInstaller; }
    // Builds the expected failure text: the path inside brackets and the reason inside
    // parentheses.
    static std::string failure(const std::string& path, const char* reason) {
        return "I failed extracting the Microsoft WebView2 installer to [" + path + "] (" + reason +
               "). Please ensure permissions and stop any AntiVirus from intercepting my work.";
    }
    // Hands the bytes of the string to the installer routine as the installer image.
    static bool install(const std::string& installer) {
        return installWebViewRuntimeFrom(reinterpret_cast<const unsigned char*>(installer.data()), installer.size());
    }

    // Members are built in declaration order, so these folders exist before the EnvGuards below
    // read their paths.
    TempFolder tmp{"tmp"};
    TempFolder drive{"drive"};
    TempFolder results{"results"};
    EnvGuard tmpdir{"TMPDIR", tmp.path().c_str()};
    EnvGuard driveVariable{"QUILLBOX_TEST_DRIVE_C", drive.path().c_str()};
};

// The 5000 '#' make the script long, so its copy shows the whole file was written and run. The
// 20000-byte file already at the path is longer than the script: if the write did not truncate,
// trailing 'L's would remain and the copy would differ.
TEST_F(RuntimeInstaller, RunsAByteIdenticalCopyToItsEndAndDeletesIt) {
    // An installer that copies itself and says from where it ran; a left-over
    // larger file at the path must not leave a tail behind.
    const std::string copier =
        "#!/bin/sh\ncp \"$0\" \"$COPY/copy\"\nprintf %s \"$0\" > \"$COPY/ran-from\"\n" + std::string(5000, '#') + "\n";
    EnvGuard copy("COPY", results.path().c_str());
    writeFile(installerPath(), std::string(20000, 'L'));

    EXPECT_TRUE(install(copier));
    EXPECT_EQ(readFile(results / "copy"), copier) << "written byte for byte, and run to its end";
    EXPECT_EQ(readFile(results / "ran-from"), installerPath());
    EXPECT_FALSE(fileExists(installerPath())) << "deleted after the run";
    // A successful install shows no message box.
    EXPECT_TRUE(scripted::boxes.empty());
}

// A script that exits with 1, and a file that cannot be executed, both still count as installed:
// true is returned, the file is deleted and no box appears.
TEST_F(RuntimeInstaller, AFailingOrMissingInstallerStillCounts) {
    struct Case {
        const char* name;
        std::string installer;
    } cases[] = {
        {"cancelled by the user", "#!/bin/sh\nexit 1\n"},
        {"not a program at all", "MZ this is no program for this system"},
    };
    for (const Case& c : cases) {
        // Clears the recorded boxes so each case sees only its own.
        scripted::reset();
        EXPECT_TRUE(install(c.installer)) << c.name;
        EXPECT_FALSE(fileExists(installerPath())) << c.name;
        EXPECT_TRUE(scripted::boxes.empty()) << c.name;
    }
}

// Each case must return false, show exactly one box with flags 0 naming the full path, and never
// run the script, which would create "ran".
TEST_F(RuntimeInstaller, FailuresAreReportedWithTheFullPath) {
    const std::string installer = "#!/bin/sh\ntouch \"$COPY/ran\"\n";
    EnvGuard copy("COPY", results.path().c_str());
    TempFolder other("tmp");
    writeFile(other / "plain-file", "x");
    // Opened below with read sharing only, for the "file in use" case.
    platform::File holder;

    struct Case {
        const char* name;
        std::string tmpdir;
        std::string path;  // as the message shows it
        const char* reason;
        std::string payload;
    } cases[] = {
        // A directory where the file should be: it cannot be created or opened.
        {"a directory in the way", tmp.path(), installerPath(), "extract failed", installer},
        // The temporary folder is a regular file: nothing can be created in it.
        {"temporary folder is a file", other / "plain-file", other / "plain-file/" + kInstaller, "extract failed",
         installer},
        // Held open by another opener: neither replaced nor emptied.
        {"file in use", other.path(), other / kInstaller, "extract failed", installer},
        // Written, but nothing there to run: an empty file.
        {"empty after writing", other.path() + "/empty", other / "empty/" + kInstaller, "not found after extract", ""},
    };
    // Prepared before the loop: a directory at the installer path for the first case, the held
    // file for the third, and an "empty" folder for the fourth, whose empty payload leaves a
    // zero-byte file.
    makeFolders(installerPath());
    writeFile(other / kInstaller, "held");
    ASSERT_TRUE(holder.openForRead(T(other / kInstaller), platform::Share::Read));
    makeFolders(other / "empty");

    for (const Case& c : cases) {
        scripted::reset();
        // Scoped to the iteration, so TMPDIR is restored after each case.
        EnvGuard env("TMPDIR", c.tmpdir.c_str());
        EXPECT_FALSE(install(c.payload)) << c.name;
        ASSERT_EQ(scripted::boxes.size(), 1u) << c.name;
        EXPECT_EQ(scripted::boxes[0].title, u"quillbox Setup Selection Tool") << c.name;
        EXPECT_EQ(U(scripted::boxes[0].text), failure(c.path, c.reason)) << c.name;
        EXPECT_EQ(scripted::boxes[0].flags, 0u) << c.name;
        EXPECT_FALSE(fileExists(results / "ran")) << c.name << ": nothing is run";
    }
    // What was there stays: the directory, the held file, the empty file.
    EXPECT_EQ(platform::pathKind(T(installerPath())), platform::PathKind::Directory);
    // Both the held file and the empty file must survive the failed attempts.
    EXPECT_EQ(readFile(other / kInstaller), "held");
    EXPECT_TRUE(fileExists(other / ("empty/" + kInstaller)));
}

// Two unusable temporary folders: one that does not exist, and one that exists but is under a path
// long enough that the install refuses it. In both, the message shows only the bare file name.
TEST_F(RuntimeInstaller, NoTemporaryFolderNothingWritten) {
    // Not in the current folder either, where the bare name would land.
    const std::string installer = "#!/bin/sh\ntouch \"$COPY/ran\"\n";
    EnvGuard copy("COPY", results.path().c_str());
    TempFolder current("current");
    const std::string tooLong =
        tmp / (std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(60, 'c'));
    makeFolders(tooLong);
    for (const std::string& folder : {std::string("/nonexistent/folder"), tooLong}) {
        EnvGuard env("TMPDIR", folder.c_str());
        // Runs the attempt inside a fresh current folder, so a write to the bare name would show
        // up there.
        CurrentFolder inside(current.path());
        scripted::reset();
        EXPECT_FALSE(install(installer)) << folder;
        ASSERT_EQ(scripted::boxes.size(), 1u) << folder;
        EXPECT_EQ(U(scripted::boxes[0].text), failure(kInstaller, "extract failed")) << folder;
        EXPECT_EQ(scripted::boxes[0].flags, 0u) << folder;
    }
    EXPECT_FALSE(fileExists(current / kInstaller));
    EXPECT_FALSE(fileExists(results / "ran"));
}

// The installer embedded in the program must equal, byte for byte, the file named at build time.
// Running it must make the runtime folder appear before the call returns, which shows the call
// waits for the installer to finish.
TEST_F(RuntimeInstaller, TheCarriedInstallerIsTheStandInAndCreatesTheRuntimeFolder) {
    const std::string standIn = readFile(QUILLBOX_TEST_RUNTIME_INSTALLER);
    ASSERT_FALSE(standIn.empty());
    ASSERT_EQ(runtimeInstallerSize(), standIn.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(runtimeInstallerData()), runtimeInstallerSize()), standIn);

    EXPECT_FALSE(webViewRuntimePresent());
    EXPECT_TRUE(installWebViewRuntime());
    EXPECT_TRUE(webViewRuntimePresent()) << "the run was waited for";
    EXPECT_FALSE(fileExists(installerPath()));
    EXPECT_TRUE(scripted::boxes.empty());
}

// The question is asked only when the runtime is missing, and only Yes installs it. Whatever the
// answer, the flow goes on and fails on the update list, which adds one more box.
TEST_F(RuntimeInstaller, MainFlowAsksOnlyWhenTheRuntimeIsMissingAndGoesOnEitherWay) {
    const Text question =
        u"quillbox requires Microsoft Edge WebView2 Runtime to work!\r\rI can install it for you. Okay?";
    struct Case {
        const char* name;
        bool runtimeThere;
        std::vector<BoxAnswer> answers;  // the question, then the update list failure
        bool asked;
        bool installed;
    } cases[] = {
        {"missing, Yes", false, {BoxAnswer::Yes, BoxAnswer::No}, true, true},
        {"missing, No", false, {BoxAnswer::No, BoxAnswer::No}, true, false},
        {"missing, box not shown", false, {BoxAnswer::NotShown, BoxAnswer::No}, true, false},
        {"present", true, {BoxAnswer::No}, false, true},
    };
    for (const Case& c : cases) {
        TempFolder caseDrive("drive");
        if (c.runtimeThere) makeFolders(caseDrive / kX86Folder);
        platform::setDriveCFolder(caseDrive.path());
        // The environment variable carries the same per-case drive as the probe setting above it.
        EnvGuard env("QUILLBOX_TEST_DRIVE_C", caseDrive.path().c_str());
        // A list that cannot be read: the flow shows its question and ends.
        setProcessValues(T(caseDrive / "missing.json"));
        // The catalogue is filled and English chosen so the question text can be compared word for
        // word.
        fillCatalogue();
        ActiveLanguage = u"en";
        scripted::reset();
        // The scripted boxes take these answers in order. With the runtime present there is no
        // question, so one answer is enough.
        scripted::boxAnswers.assign(c.answers.begin(), c.answers.end());

        mainFlow();

        // Two boxes when the question was asked (the question, then the list failure), otherwise
        // only the failure.
        ASSERT_EQ(scripted::boxes.size(), c.asked ? 2u : 1u) << c.name;
        if (c.asked) {
            EXPECT_EQ(scripted::boxes[0].title, u"quillbox Setup Selection Tool") << c.name;
            EXPECT_EQ(scripted::boxes[0].text, question) << c.name;
            EXPECT_EQ(scripted::boxes[0].flags, 68u) << c.name;
        }
        EXPECT_NE(U(scripted::boxes.back().text).find("Unable to download or open"), std::string::npos)
            << c.name << ": the flow went on to the update list";
        // The x86 runtime folder exists afterwards only if it was there already or Yes ran the
        // installer.
        EXPECT_EQ(fileExists(caseDrive / kX86Folder), c.installed) << c.name;
        // In every case the installer file is gone after the flow.
        EXPECT_FALSE(fileExists(installerPath())) << c.name;
    }
}

}  // namespace
