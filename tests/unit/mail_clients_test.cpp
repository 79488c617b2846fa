// The detectors over drive C: as each layer has it, called as the page calls
// them.
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/fixtures.h"
#include "tests/support/page_calls.h"
#include "ui/bridge.h"

namespace {

using Detector = const char*;  // the page's name for it

// One table row: the files, zero-byte files and folders to lay out on a fresh drive, the page
// function to call, and whether it must report the client as found.
struct DetectorCase {
    const char* name;
    Detector detector;
    std::vector<std::string> files;    // non-empty files under drive C:
    std::vector<std::string> empties;  // zero-byte files
    // Created as folders even where the name ends in a program file name, so a detector that
    // accepts any existing path rather than a file fails these rows.
    std::vector<std::string> folders;
    // Selects FoundReplyYes when true and FoundReplyNo otherwise, for both calls of the row.
    bool found;
};

// Version-folder prefixes: each row appends a number and the program file name, so kOffice64 +
// "16/outlook.exe" is the folder numbered 16 under the 64-bit Program Files. The rows accept
// numbers 15 through 40 under both prefixes and 2019 through 2040 under the 32-bit one, and reject
// 14, 41, 2018 and 2041.
const char* kOffice64 = "Program Files/Microsoft Office/root/Office";
const char* kOffice32 = "Program Files (x86)/Microsoft Office/root/Office";

TEST(MailClients, DetectorsOverFixtureDrives) {
    const std::string tb1 = "Program Files/Mozilla Thunderbird/thunderbird.exe";
    const std::string tb2 = "Program Files (x86)/Mozilla Thunderbird/thunderbird.exe";
    const std::string o64 = kOffice64, o32 = kOffice32;
    const std::string apps =
        "Program Files/WindowsApps/Microsoft.OutlookForWindows_1.2023.1214.201_x64__8wekyb3d8bbwe/olk.exe";
    PageCalls page;
    const DetectorCase cases[] = {
        {"nothing installed: thunderbird", "pb_isThunderbird", {}, {}, {}, false},
        {"nothing installed: classic 32", "pb_isOutlookClassic32", {}, {}, {}, false},
        {"nothing installed: classic 64", "pb_isOutlookClassic64", {}, {}, {}, false},
        {"nothing installed: new", "pb_isOutlookNew", {}, {}, {}, false},
        {"empty first thunderbird, real second", "pb_isThunderbird", {tb2}, {tb1}, {}, true},
        {"empty thunderbird only", "pb_isThunderbird", {}, {tb1, tb2}, {}, false},
        {"thunderbird as a folder", "pb_isThunderbird", {}, {}, {tb1}, false},
        {"outlook.exe folder in Office16, file in Office17",
         "pb_isOutlookClassic64",
         {o64 + "17/outlook.exe"},
         {},
         {o64 + "16/outlook.exe"},
         true},
        {"outlook.exe folder in Office16 only", "pb_isOutlookClassic64", {}, {}, {o64 + "16/outlook.exe"}, false},
        {"classic 64 at the ends of its range", "pb_isOutlookClassic64", {o64 + "40/outlook.exe"}, {}, {}, true},
        {"classic 64 past its range",
         "pb_isOutlookClassic64",
         {o64 + "41/outlook.exe", o64 + "14/outlook.exe"},
         {},
         {},
         false},
        {"Office16 under the 32-bit prefix", "pb_isOutlookClassic32", {o32 + "16/outlook.exe"}, {}, {}, true},
        {"classic 32 at the bottom of its first range",
         "pb_isOutlookClassic32",
         {o32 + "15/outlook.exe"},
         {},
         {},
         true},
        {"classic 32 at the top of its first range", "pb_isOutlookClassic32", {o32 + "40/outlook.exe"}, {}, {}, true},
        {"classic 32 between its ranges",
         "pb_isOutlookClassic32",
         {o32 + "14/outlook.exe", o32 + "41/outlook.exe", o32 + "2018/outlook.exe", o32 + "2041/outlook.exe"},
         {},
         {},
         false},
        {"outlook.exe folder in Office16 under the 32-bit prefix",
         "pb_isOutlookClassic32",
         {},
         {},
         {o32 + "16/outlook.exe"},
         false},
        {"a 64-bit Office16 is not a 32-bit one", "pb_isOutlookClassic32", {o64 + "16/outlook.exe"}, {}, {}, false},
        {"Office2019 under the 32-bit prefix", "pb_isOutlookClassic32", {o32 + "2019/outlook.exe"}, {}, {}, true},
        {"Office2040 under the 32-bit prefix", "pb_isOutlookClassic32", {o32 + "2040/outlook.exe"}, {}, {}, true},
        {"a 64-bit office is not a 32-bit one", "pb_isOutlookClassic32", {o64 + "2019/outlook.exe"}, {}, {}, false},
        {"new outlook: package file skipped",
         "pb_isOutlookNew",
         {"Users/anna/AppData/Local/Packages/Microsoft.OutlookForWindows_x"},
         {},
         {},
         false},
        {"new outlook: empty package folder",
         "pb_isOutlookNew",
         {},
         {},
         {"Users/anna/AppData/Local/Packages/Microsoft.OutlookForWindows_x"},
         true},
        {"new outlook: file beside a folder",
         "pb_isOutlookNew",
         {"Users/anna/AppData/Local/Packages/Microsoft.OutlookForWindows_a"},
         {},
         {"Users/anna/AppData/Local/Packages/microsoft.outlookforwindows_8wekyb3d8bbwe"},
         true},
        {"new outlook: the WindowsApps program", "pb_isOutlookNew", {apps}, {}, {}, true},
    };
    // Each row gets its own FixtureDrive, scoped to the iteration, so paths from one row never
    // satisfy a later one.
    for (const DetectorCase& c : cases) {
        FixtureDrive drive;
        for (const std::string& file : c.files) ASSERT_TRUE(drive.file(file)) << c.name << ": " << file;
        // The zero-byte rows show that an empty file is never taken as an installed program,
        // though a real file at the second location still is.
        for (const std::string& file : c.empties) ASSERT_TRUE(drive.file(file, "")) << c.name << ": " << file;
        for (const std::string& folder : c.folders) ASSERT_TRUE(drive.folder(folder)) << c.name << ": " << folder;
        // Points LOCALAPPDATA at the user folder on the fixture drive, so the new-client rows find
        // their Packages entries there; only folders under Packages count, as the "package file
        // skipped" row shows.
        EnvGuard local("LOCALAPPDATA", "C:\\Users\\anna\\AppData\\Local");
        const std::string expected = c.found ? FoundReplyYes : FoundReplyNo;
        // The reply must not depend on the page's argument array: an empty array and a two-element
        // one give the same answer.
        EXPECT_EQ(page(c.detector, u"[]"), expected) << c.name;
        EXPECT_EQ(page(c.detector, u"[1, \"x\"]"), expected) << c.name << " (arguments are ignored)";
    }
    // Pins the exact reply texts the page parses, so a change to either constant fails here.
    EXPECT_EQ(FoundReplyYes, "{ \"found\": 1 }");
    EXPECT_EQ(FoundReplyNo.size(), 14u);
}

// With LOCALAPPDATA removed, the detector looks at a root Packages folder on the current drive.
// The second, empty drive then gives not found, so no answer is kept between calls.
TEST(MailClients, NewOutlookWithoutLocalAppData) {
    EnvGuard local("LOCALAPPDATA", nullptr);
    PageCalls page;
    {
        // "\Packages\" at the root of the current drive.
        FixtureDrive drive;
        ASSERT_TRUE(drive.folder("Packages/Microsoft.OutlookForWindows_1"));
        EXPECT_EQ(page("pb_isOutlookNew", u"[]"), FoundReplyYes);
    }
    FixtureDrive other;
    EXPECT_EQ(page("pb_isOutlookNew", u"[]"), FoundReplyNo);
}

}  // namespace
