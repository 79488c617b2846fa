// The detectors over drive C: as each layer has it.
#include <gtest/gtest.h>

#include <functional>

#include "probe/mail_clients.h"
#include "tests/support/fixtures.h"

namespace {

using Detector = std::optional<std::string> (*)(const Text&);

struct DetectorCase {
    const char* name;
    Detector detector;
    std::vector<std::string> files;    // non-empty files under drive C:
    std::vector<std::string> empties;  // zero-byte files
    std::vector<std::string> folders;
    bool found;
};

const char* kOffice64 = "Program Files/Microsoft Office/root/Office";
const char* kOffice32 = "Program Files (x86)/Microsoft Office/root/Office";

TEST(MailClients, DetectorsOverFixtureDrives) {
    const std::string tb1 = "Program Files/Mozilla Thunderbird/thunderbird.exe";
    const std::string tb2 = "Program Files (x86)/Mozilla Thunderbird/thunderbird.exe";
    const std::string o64 = kOffice64, o32 = kOffice32;
    const std::string apps =
        "Program Files/WindowsApps/Microsoft.OutlookForWindows_1.2023.1214.201_x64__8wekyb3d8bbwe/olk.exe";
    const DetectorCase cases[] = {
        {"nothing installed: thunderbird", detectThunderbird, {}, {}, {}, false},
        {"nothing installed: classic 32", detectOutlookClassic32, {}, {}, {}, false},
        {"nothing installed: classic 64", detectOutlookClassic64, {}, {}, {}, false},
        {"nothing installed: new", detectOutlookNew, {}, {}, {}, false},
        {"empty first thunderbird, real second", detectThunderbird, {tb2}, {tb1}, {}, true},
        {"empty thunderbird only", detectThunderbird, {}, {tb1, tb2}, {}, false},
        {"thunderbird as a folder", detectThunderbird, {}, {}, {tb1}, false},
        {"outlook.exe folder in Office16, file in Office17",
         detectOutlookClassic64,
         {o64 + "17/outlook.exe"},
         {},
         {o64 + "16/outlook.exe"},
         true},
        {"outlook.exe folder in Office16 only", detectOutlookClassic64, {}, {}, {o64 + "16/outlook.exe"}, false},
        {"classic 64 at the ends of its range", detectOutlookClassic64, {o64 + "40/outlook.exe"}, {}, {}, true},
        {"classic 64 past its range",
         detectOutlookClassic64,
         {o64 + "41/outlook.exe", o64 + "14/outlook.exe"},
         {},
         {},
         false},
        {"Office16 under the 32-bit prefix", detectOutlookClassic32, {o32 + "16/outlook.exe"}, {}, {}, true},
        {"classic 32 at the bottom of its first range", detectOutlookClassic32, {o32 + "15/outlook.exe"}, {}, {}, true},
        {"classic 32 at the top of its first range", detectOutlookClassic32, {o32 + "40/outlook.exe"}, {}, {}, true},
        {"classic 32 between its ranges",
         detectOutlookClassic32,
         {o32 + "14/outlook.exe", o32 + "41/outlook.exe", o32 + "2018/outlook.exe", o32 + "2041/outlook.exe"},
         {},
         {},
         false},
        {"outlook.exe folder in Office16 under the 32-bit prefix",
         detectOutlookClassic32,
         {},
         {},
         {o32 + "16/outlook.exe"},
         false},
        {"a 64-bit Office16 is not a 32-bit one", detectOutlookClassic32, {o64 + "16/outlook.exe"}, {}, {}, false},
        {"Office2019 under the 32-bit prefix", detectOutlookClassic32, {o32 + "2019/outlook.exe"}, {}, {}, true},
        {"Office2040 under the 32-bit prefix", detectOutlookClassic32, {o32 + "2040/outlook.exe"}, {}, {}, true},
        {"a 64-bit office is not a 32-bit one", detectOutlookClassic32, {o64 + "2019/outlook.exe"}, {}, {}, false},
        {"new outlook: package file skipped",
         detectOutlookNew,
         {"Users/anna/AppData/Local/Packages/Microsoft.OutlookForWindows_x"},
         {},
         {},
         false},
        {"new outlook: empty package folder",
         detectOutlookNew,
         {},
         {},
         {"Users/anna/AppData/Local/Packages/Microsoft.OutlookForWindows_x"},
         true},
        {"new outlook: file beside a folder",
         detectOutlookNew,
         {"Users/anna/AppData/Local/Packages/Microsoft.OutlookForWindows_a"},
         {},
         {"Users/anna/AppData/Local/Packages/microsoft.outlookforwindows_8wekyb3d8bbwe"},
         true},
        {"new outlook: the WindowsApps program", detectOutlookNew, {apps}, {}, {}, true},
    };
    for (const DetectorCase& c : cases) {
        FixtureDrive drive;
        for (const std::string& file : c.files) ASSERT_TRUE(drive.file(file)) << c.name << ": " << file;
        for (const std::string& file : c.empties) ASSERT_TRUE(drive.file(file, "")) << c.name << ": " << file;
        for (const std::string& folder : c.folders) ASSERT_TRUE(drive.folder(folder)) << c.name << ": " << folder;
        EnvGuard local("LOCALAPPDATA", "C:\\Users\\anna\\AppData\\Local");
        const std::string expected = c.found ? FoundReplyYes : FoundReplyNo;
        EXPECT_EQ(c.detector(u"[]"), expected) << c.name;
        EXPECT_EQ(c.detector(u"[1, \"x\"]"), expected) << c.name << " (arguments are ignored)";
    }
    EXPECT_EQ(FoundReplyYes, "{ \"found\": 1 }");
    EXPECT_EQ(FoundReplyNo.size(), 14u);
}

TEST(MailClients, NewOutlookWithoutLocalAppData) {
    EnvGuard local("LOCALAPPDATA", nullptr);
    {
        // "\Packages\" at the root of the current drive.
        FixtureDrive drive;
        ASSERT_TRUE(drive.folder("Packages/Microsoft.OutlookForWindows_1"));
        EXPECT_EQ(detectOutlookNew(u"[]"), FoundReplyYes);
    }
    FixtureDrive other;
    EXPECT_EQ(detectOutlookNew(u"[]"), FoundReplyNo);
}

}  // namespace
