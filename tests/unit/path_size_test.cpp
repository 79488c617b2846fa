// pathSize over drive C: as each layer has it.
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

}  // namespace
