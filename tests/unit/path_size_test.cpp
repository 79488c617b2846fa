// pathSize and temporaryFolder over drive C: as each layer has it.
#include <gtest/gtest.h>

#include "base/path_size.h"
#include "tests/support/fixtures.h"

namespace {

TEST(PathSize, FilesFoldersAndWhatNeverCounts) {
    FixtureDrive drive;
    ASSERT_TRUE(drive.file("quillbox-data/file.bin", std::string(1234, 'x')));
    ASSERT_TRUE(drive.file("quillbox-data/empty.txt", ""));
    ASSERT_TRUE(drive.folder("quillbox-data/folder"));
    const std::string missing(1, missingDriveLetter());

    enum Layer { Both, LinuxOnly, WindowsOnly };
    struct Case {
        std::string path;
        int64_t size;
        Layer layer;
    } cases[] = {
        {"C:\\quillbox-data\\file.bin", 1234, Both},
        {"c:/quillbox-data/file.bin", 1234, Both},
        {"\\quillbox-data\\file.bin", 1234, Both},  // rooted without a drive: on the current one
        {"C:\\quillbox-data\\folder\\..\\file.bin", 1234, Both},
        {"C:\\QUILLBOX-DATA\\FILE.BIN", 1234, WindowsOnly},  // names compare without case there
        {"C:\\quillbox-data\\empty.txt", 0, Both},
        {"C:\\quillbox-data\\folder", -2, Both},
        {"C:\\quillbox-data\\folder\\\\//", -2, Both},  // trailing separators are ignored
        {"C:\\quillbox-data\\file.bin\\", 1234, Both},
        {"C:\\quillbox-data\\file.*", -1, Both},  // a wildcard never counts
        {"C:\\quillbox-data\\*", -1, Both},
        {"C:\\quillbox-data\\fil?.bin", -1, Both},
        {"C:\\quillbox-data\\missing.bin", -1, Both},
        {"C:\\quillbox-data\\file.bin\\below", -1, Both},  // a path below a file
        {"C:\\quillbox-data\\bad|name", -1, Both},
        {"C:", -2, Both},
        {"c:\\", -2, Both},
        {missing + ":", -1, Both},  // no such drive
        {missing + ":\\", -1, Both},
        {missing + ":\\quillbox-data\\file.bin", -1, Both},
        {"", -1, Both},
        {"\\\\", -1, Both},
        // Windows would ask the network for it.
        {"\\\\server\\share\\file.bin", -1, LinuxOnly},
        // A POSIX path stays one on Linux.
        {drive.native("quillbox-data/file.bin"), 1234, LinuxOnly},
    };
    const Layer here = kWindowsLayer ? WindowsOnly : LinuxOnly;
    for (const Case& c : cases) {
        if (c.layer == Both || c.layer == here) {
            EXPECT_EQ(pathSize(T(c.path)), c.size) << c.path;
        }
    }
}

TEST(PathSize, DotDotNamesTheParentFolder) {
    TempFolder folder("dots");
    writeFile(folder / "file.bin", "12345");
    makeFolders(folder / "inner");
    CurrentFolder inner(folder / "inner");
    EXPECT_EQ(pathSize(u".."), -2);
    EXPECT_EQ(pathSize(u"..\\"), -2);
    EXPECT_EQ(pathSize(u"..\\file.bin"), 5);
    EXPECT_EQ(pathSize(u"..\\inner"), -2);
}

// At most 259 characters (UTF-16 units), separator included; a longer folder
// gives no folder rather than a cut one that names another place.
TEST(TemporaryFolder, LongerThan259CharactersGivesNone) {
    TempFolder tmp("tmp");
    const char separator = kWindowsLayer ? '\\' : '/';
    const std::string base = tmp.path() + separator + "\xC3\xA4";  // one character, two bytes
    const Text baseText = T(base);
    ASSERT_LT(baseText.size(), 200u);
    for (const size_t length : {258u, 259u, 300u}) {
        // In names of at most 100 characters, as file systems take 255.
        std::string folder = base;
        for (size_t i = baseText.size(); i < length; ++i) {
            folder += (i - baseText.size()) % 100 == 99 && i + 1 < length ? separator : 'd';
        }
        makeFolders(folder);
        ASSERT_TRUE(fileExists(folder)) << length;
        ASSERT_EQ(T(folder).size(), length);
        EnvGuard env(kWindowsLayer ? "TMP" : "TMPDIR", folder.c_str());
        EXPECT_EQ(temporaryFolder(), length + 1 <= 259 ? T(folder + separator) : Text()) << length;
    }
}

#ifdef _WIN32

// Windows layer only: the system's folder, in its long form.
TEST(TemporaryFolder, LongFormWithTrailingBackslash) {
    const Text plain = temporaryFolder();
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(plain.back(), u'\\');
    EXPECT_EQ(pathSize(plain), -2);

    // TMP in its short form comes back long.
    TempFolder folder("temp");
    makeFolders(folder / "A Long Folder Name");
    const Text longForm = T(folder.path() + "\\A Long Folder Name");
    const std::string shortPath = shortPathName(U(longForm));
    ASSERT_FALSE(shortPath.empty());
    ASSERT_EQ(shortPath.find("A Long Folder Name"), std::string::npos) << shortPath;
    {
        EnvGuard tmp("TMP", (shortPath + "\\").c_str());
        EXPECT_EQ(temporaryFolder(), longForm + u"\\");
    }
    {
        EnvGuard tmp("TMP", shortPath.c_str());  // the system adds the backslash
        EXPECT_EQ(temporaryFolder(), longForm + u"\\");
    }
    {
        // The long form of a folder that is not there cannot be had.
        EnvGuard tmp("TMP", (folder.path() + "\\missing\\").c_str());
        EXPECT_EQ(temporaryFolder(), u"");
    }
}

#else

// Linux layer only: a folder of the user's own under TMPDIR or /tmp.
TEST(TemporaryFolder, PerUserFolderWithTrailingSeparator) {
    {
        TempFolder tmp("tmp");
        EnvGuard env("TMPDIR", tmp.path().c_str());
        EXPECT_EQ(temporaryFolder(), T(tmp.path() + "/"));
    }
    {
        EnvGuard env("TMPDIR", nullptr);
        const Text folder = temporaryFolder();
        ASSERT_FALSE(folder.empty());
        EXPECT_EQ(folder.back(), u'/');
        EXPECT_EQ(pathSize(folder), -2);
        EXPECT_EQ(U(folder).rfind("/tmp/quillbox-", 0), 0u);
    }
    {
        EnvGuard env("TMPDIR", "/nonexistent/folder");
        EXPECT_EQ(temporaryFolder(), u"");
    }
}

#endif

TEST(SystemEnvironment, ValuesRoundTripAndEmptyIsNotUnset) {
    EnvGuard clean("QUILLBOX_TEST_VALUE", nullptr);
    // Longer than a first buffer, with characters outside ASCII.
    const Text value = Text(300, u'x') + u"\u00E4\u20AC\U0001F600";
    ASSERT_TRUE(platform::setEnvironmentVariable(u"QUILLBOX_TEST_VALUE", value));
    Text read;
    EXPECT_TRUE(platform::environmentVariable(u"QUILLBOX_TEST_VALUE", read));
    EXPECT_EQ(read, value);
    ASSERT_TRUE(platform::setEnvironmentVariable(u"QUILLBOX_TEST_VALUE", u""));
    EXPECT_TRUE(platform::environmentVariable(u"QUILLBOX_TEST_VALUE", read));
    EXPECT_EQ(read, u"");
    {
        EnvGuard unset("QUILLBOX_TEST_VALUE", nullptr);
        EXPECT_FALSE(platform::environmentVariable(u"QUILLBOX_TEST_VALUE", read));
        EXPECT_EQ(read, u"");
    }
    EXPECT_TRUE(platform::environmentVariable(u"PATH", read));
}

}  // namespace
