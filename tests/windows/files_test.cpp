// pathSize, the temporary folder and the detectors over the real files of
// the prefix's drive C:, through the Windows file functions themselves.
#include <gtest/gtest.h>

#include <windows.h>

#include "app/path_size.h"
#include "probe/mail_clients.h"
#include "tests/windows/win_fixtures.h"

namespace {

// The expected size is the byte count for a file, -2 for a folder or a drive root, and -1 for
// anything that names nothing. The cases vary the separators, the letter case, the `..` steps,
// trailing separators and wildcards over the same three entries.
TEST(WinPathSize, FilesFoldersAndWhatNeverCounts) {
    TempFolder folder("size");
    writeFile(folder / "data/file.bin", std::string(1234, 'x'));
    writeFile(folder / "data/empty.txt", "");
    makeFolders(folder / "data/folder");
    // `base` is joined with both `\` and `/` below, so the cases also show that pathSize treats
    // the two separators alike.
    const std::string base = folder.path();
    struct Case {
        std::string path;
        // 1234 and 0 are real file sizes, -2 marks a folder or drive, and -1 marks not found.
        int64_t size;
    } cases[] = {
        {base + "\\data\\file.bin", 1234},
        {base + "/data/file.bin", 1234},
        {base + "\\DATA\\FILE.BIN", 1234},             // names compare without case
        {base + "\\data\\folder\\..\\file.bin", 1234},
        {base + "\\data\\empty.txt", 0},
        {base + "\\data\\folder", -2},
        {base + "\\data\\folder\\\\//", -2},           // trailing separators are ignored
        {base + "\\data\\file.bin\\", 1234},
        {base + "\\data\\file.*", -1},                 // FindFirstFileW matches; PathFileExistsW does not
        {base + "\\data\\*", -1},
        {base + "\\data\\fil?.bin", -1},
        {base + "\\data\\missing.bin", -1},
        {base + "\\data\\file.bin\\below", -1},
        {base + "\\data\\bad|name", -1},
        {"C:", -2},
        {"c:\\", -2},
        {"", -1},
        {"\\\\", -1},
    };
    // The failing path is streamed with the expectation, so a mismatch names its case. `T` turns
    // the `std::string` into the `Text` that pathSize takes.
    for (const Case& c : cases) EXPECT_EQ(pathSize(T(c.path)), c.size) << c.path;

    // A drive letter that names no drive.
    const DWORD drives = GetLogicalDrives();
    // Only the first letter from Q to Y that GetLogicalDrives does not report is tried. If every
    // one of them is in use, nothing here is checked.
    for (char letter = 'Q'; letter <= 'Y'; ++letter) {
        // Bit 0 of the mask is drive A, so `letter - 'A'` is the drive's bit: Q gives bit 16.
        if (drives & (1u << (letter - 'A'))) continue;
        // Both the root with a backslash and the bare letter must give -1 for a missing drive,
        // unlike `C:` and `c:\`, which give -2 above.
        EXPECT_EQ(pathSize(T(std::string(1, letter) + ":\\")), -1) << letter;
        EXPECT_EQ(pathSize(T(std::string(1, letter) + ":")), -1) << letter;
        break;
    }
}

// Relative names resolve against the current directory, so the test moves into `inner` and checks
// that `..` reaches the folder that holds `file.bin`.
TEST(WinPathSize, DotDotNamesTheParentFolder) {
    TempFolder folder("dots");
    writeFile(folder / "file.bin", "12345");
    makeFolders(folder / "inner");
    // The current directory belongs to the whole process, so it is saved here and set back at the
    // end.
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    // This fails only if the change of directory itself failed, and then there is nothing to set
    // back.
    ASSERT_TRUE(SetCurrentDirectoryW(reinterpret_cast<const wchar_t*>(T(folder / "inner").c_str())));
    // `..` and `..\` both name the parent, a folder. `..\file.bin` reaches its five-byte file.
    EXPECT_EQ(pathSize(u".."), -2);
    EXPECT_EQ(pathSize(u"..\\"), -2);
    EXPECT_EQ(pathSize(u"..\\file.bin"), 5);
    // `..\inner` leads back to the current folder itself, which is still a folder.
    EXPECT_EQ(pathSize(u"..\\inner"), -2);
    SetCurrentDirectoryW(previous);
}

// The result must be non-empty, end in exactly one backslash and name an existing folder, which
// pathSize reports as -2.
TEST(WinTemporaryFolder, LongFormWithTrailingBackslash) {
    const Text plain = temporaryFolder();
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(plain.back(), u'\\');
    EXPECT_EQ(pathSize(plain), -2);

    // TMP in its short form comes back long.
    TempFolder folder("temp");
    // A name with spaces that is longer than eight characters, so that its short form differs from
    // it.
    makeFolders(folder / "A Long Folder Name");
    const Text longForm = T(folder.path() + "\\A Long Folder Name");
    wchar_t shortForm[MAX_PATH];
    // GetShortPathNameW returns 0 on failure. The cast relies on `wchar_t` and `char16_t` both
    // being 16 bits on Windows.
    ASSERT_GT(GetShortPathNameW(reinterpret_cast<const wchar_t*>(longForm.c_str()), shortForm, MAX_PATH), 0u);
    const std::string shortPath = U(Text(reinterpret_cast<const char16_t*>(shortForm)));
    // A short form that still holds the long name would show no conversion, so the test stops
    // there.
    ASSERT_EQ(shortPath.find("A Long Folder Name"), std::string::npos) << shortPath;
    {
        // TMP is given the short form with a trailing backslash. The result must be the long form
        // plus one backslash.
        EnvGuard tmp("TMP", (shortPath + "\\").c_str());
        EXPECT_EQ(temporaryFolder(), longForm + u"\\");
    }
    {
        EnvGuard tmp("TMP", shortPath.c_str());  // GetTempPathW adds the backslash
        EXPECT_EQ(temporaryFolder(), longForm + u"\\");
    }
    {
        // The long form of a folder that is not there cannot be had.
        EnvGuard tmp("TMP", (folder.path() + "\\missing\\").c_str());
        // A TMP that names a missing folder gives an empty result, not the short or the
        // unconverted path.
        EXPECT_EQ(temporaryFolder(), u"");
    }
}

// Absolute folders on the real drive C: where the detectors look. Each must be absent before a
// case places anything under it, as the ASSERT in the loop requires.
const char* kThunderbird64 = "C:\\Program Files\\Mozilla Thunderbird";
const char* kThunderbird32 = "C:\\Program Files (x86)\\Mozilla Thunderbird";
const char* kOffice64 = "C:\\Program Files\\Microsoft Office";
const char* kOffice32 = "C:\\Program Files (x86)\\Microsoft Office";
const char* kWindowsApps = "C:\\Program Files\\WindowsApps";

using Detector = std::optional<std::string> (*)(const Text&);

// One entry to create for a case: `below` is a path inside the fixed folder `top`, and `kind`
// chooses a file with content, an empty file or a folder.
struct Placed {
    const char* top;
    std::string below;
    enum Kind { File, Empty, Folder } kind;
};

// One detector call with the entries placed beforehand and whether it must report found.
struct DetectorCase {
    const char* name;
    Detector detector;
    std::vector<Placed> placed;
    bool found;
};

// The first four cases check that a clean drive gives No for each detector. The later ones show
// that an unusable first candidate does not hide a usable later one, that a folder where a file is
// expected does not count, and where the numbered folder range ends: Office40 is accepted, while
// Office41 and Office14 both lie outside it.
TEST(WinMailClients, DetectorsOverTheRealDriveC) {
    TempFolder local("local");  // stands for LOCALAPPDATA
    const std::string packages = local.path() + "\\Packages";
    const std::string olk = "Microsoft.OutlookForWindows_1.2023.1214.201_x64__8wekyb3d8bbwe\\olk.exe";
    const DetectorCase cases[] = {
        {"nothing installed: thunderbird", detectThunderbird, {}, false},
        {"nothing installed: classic 32", detectOutlookClassic32, {}, false},
        {"nothing installed: classic 64", detectOutlookClassic64, {}, false},
        {"nothing installed: new", detectOutlookNew, {}, false},
        {"empty first thunderbird, real second", detectThunderbird,
         {{kThunderbird64, "thunderbird.exe", Placed::Empty}, {kThunderbird32, "thunderbird.exe", Placed::File}}, true},
        {"thunderbird as a folder", detectThunderbird, {{kThunderbird64, "thunderbird.exe", Placed::Folder}}, false},
        {"outlook.exe folder in Office16, file in Office17", detectOutlookClassic64,
         {{kOffice64, "root\\Office16\\outlook.exe", Placed::Folder},
          {kOffice64, "root\\Office17\\OUTLOOK.EXE", Placed::File}}, true},
        {"classic 64 at the end of its range", detectOutlookClassic64, {{kOffice64, "root\\Office40\\outlook.exe", Placed::File}}, true},
        {"classic 64 past its range", detectOutlookClassic64,
         {{kOffice64, "root\\Office41\\outlook.exe", Placed::File}, {kOffice64, "root\\Office14\\outlook.exe", Placed::File}}, false},
        {"Office16 under the 32-bit folder", detectOutlookClassic32, {{kOffice32, "root\\Office16\\outlook.exe", Placed::File}}, false},
        {"Office2019 under the 32-bit folder", detectOutlookClassic32, {{kOffice32, "root\\Office2019\\outlook.exe", Placed::File}}, true},
        {"a 64-bit office is not a 32-bit one", detectOutlookClassic32, {{kOffice64, "root\\Office2019\\outlook.exe", Placed::File}}, false},
        {"new outlook: the WindowsApps program", detectOutlookNew, {{kWindowsApps, olk, Placed::File}}, true},
    };
    // LOCALAPPDATA points into `local` for every case, so the package folders written at the end
    // are the ones detectOutlookNew searches.
    EnvGuard localAppData("LOCALAPPDATA", local.path().c_str());
    for (const DetectorCase& c : cases) {
        // A new FixedFolders for each case, so what one case placed is gone before the next one
        // runs.
        FixedFolders drive;
        for (const Placed& p : c.placed) {
            // `add` fails when `top` already exists. A File gets the two bytes `MZ` as content, an
            // Empty file gets none, and a Folder is created as a folder at `below`.
            ASSERT_TRUE(drive.add(p.top, p.below, p.kind == Placed::File ? "MZ" : "", p.kind == Placed::Folder))
                << c.name << ": " << p.top << " must not exist before the test";
        }
        // Each detector is called twice with different argument texts, and both calls must give
        // the same reply.
        const std::string expected = c.found ? FoundReplyYes : FoundReplyNo;
        EXPECT_EQ(c.detector(u"[]"), expected) << c.name;
        EXPECT_EQ(c.detector(u"[1, \"x\"]"), expected) << c.name << " (arguments are ignored)";
    }

    // The package folder, matched without case; files of that name are skipped.
    writeFile(packages + "\\Microsoft.OutlookForWindows_file", "x");
    // With only a file of that name present, the answer stays No.
    EXPECT_EQ(detectOutlookNew(u"[]"), FoundReplyNo);
    makeFolders(packages + "\\microsoft.outlookforwindows_8wekyb3d8bbwe");
    // The folder alone, empty and named in lower case, is enough for Yes.
    EXPECT_EQ(detectOutlookNew(u"[]"), FoundReplyYes);
}

// Without LOCALAPPDATA the detector finds a Packages folder at the root of the current drive, so
// the test moves the current directory to `C:\` and moves it back at the end.
TEST(WinMailClients, NewOutlookWithoutLocalAppDataLooksAtTheCurrentDrive) {
    EnvGuard localAppData("LOCALAPPDATA", nullptr);
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    SetCurrentDirectoryW(L"C:\\");
    {
        FixedFolders drive;
        // `C:\Packages` must not exist beforehand. The folder inside it matches by its leading
        // name alone.
        ASSERT_TRUE(drive.add("C:\\Packages", "Microsoft.OutlookForWindows_1", "", true));
        EXPECT_EQ(detectOutlookNew(u"[]"), FoundReplyYes);
    }
    // Once `drive` is out of scope its folders are gone, and the answer returns to No.
    EXPECT_EQ(detectOutlookNew(u"[]"), FoundReplyNo);
    SetCurrentDirectoryW(previous);
}

}  // namespace

namespace {

TEST(WinSystem, Environment) {
    // Longer than a first buffer, with characters outside ASCII; empty is
    // not unset.
    const Text value = Text(300, u'x') + u"\u00E4\u20AC\U0001F600";
    // The value reads back exactly, including U+1F600, which takes two UTF-16 units.
    ASSERT_TRUE(platform::setEnvironmentVariable(u"QUILLBOX_TEST_VALUE", value));
    Text read;
    EXPECT_TRUE(platform::environmentVariable(u"QUILLBOX_TEST_VALUE", read));
    EXPECT_EQ(read, value);
    ASSERT_TRUE(platform::setEnvironmentVariable(u"QUILLBOX_TEST_VALUE", u""));
    EXPECT_TRUE(platform::environmentVariable(u"QUILLBOX_TEST_VALUE", read));
    EXPECT_EQ(read, u"");
    // Removing the variable through the raw API makes the read fail and leaves `read` empty.
    SetEnvironmentVariableW(L"QUILLBOX_TEST_VALUE", nullptr);
    EXPECT_FALSE(platform::environmentVariable(u"QUILLBOX_TEST_VALUE", read));
    EXPECT_EQ(read, u"");
    // PATH is taken to be set in any test process.
    EXPECT_TRUE(platform::environmentVariable(u"PATH", read));
}

}  // namespace
