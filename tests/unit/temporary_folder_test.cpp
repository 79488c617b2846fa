// temporaryFolder as each layer has it, and the process environment it
// is read from.
#include <gtest/gtest.h>

#include "base/path_size.h"
#include "tests/support/fixtures.h"

namespace {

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
