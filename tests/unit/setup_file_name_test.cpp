// Which setup names may be written into the temporary folder: the same
// rule over both layers.
#include <gtest/gtest.h>

#include "base/path_size.h"
#include "setup/target_path.h"
#include "tests/support/fixtures.h"

namespace {

// Each name is judged twice: by isPlainFileName alone, and as the last segment of a download URL
// with a query after it. The same verdict must decide whether setupTargetPath gives a path at all.
TEST(SetupFileName, OnlyPlainFileNamesAreWritten) {
    struct Case {
        const char16_t* name;
        bool plain;
    } cases[] = {
        {u"setup.exe", true},
        {u"it's-signed.exe", true},
        {u"setup[1].exe", true},
        {u"setup.exe#top", true},
        {u"my%20setup.exe", true},
        {u"console.exe", true},
        {u"COM10.exe", true},
        {u"LPT0", true},
        {u"nul-setup.exe", true},
        {u".setup", true},
        {u"setup.exe:evil.exe", false},
        {u"setup.exe::$DATA", false},
        {u"setup\u0001.exe", false},
        {u"setup.exe.", false},
        {u"setup.exe ", false},
        {u"CON", false},
        {u"con", false},
        {u"nul.exe", false},
        {u"NUL.tar.gz", false},
        {u"PRN.txt", false},
        {u"aux", false},
        {u"COM1.msi", false},
        {u"com9", false},
        {u"LPT1", false},
        {u"lpt3.exe", false},
        {u"COM\u00b9.exe", false},
        {u"LPT\u00b2", false},
        {u"CON .exe", false},
    };
    // The query after the name never reaches the target. The expected path is temporaryFolder()
    // with the bare name appended directly, e.g. a folder value followed by setup.exe.
    for (const Case& c : cases) {
        EXPECT_EQ(isPlainFileName(c.name), c.plain) << U(c.name);
        const Text target = setupTargetPath(u"https://h/dl/" + Text(c.name) + u"?lang=de");
        // An empty temporaryFolder() empties every target, plain or not, so the expectation also
        // holds where no temporary folder exists.
        EXPECT_EQ(target.empty(), !c.plain || temporaryFolder().empty()) << U(c.name);
        if (!target.empty()) {
            EXPECT_EQ(target, temporaryFolder() + c.name) << U(c.name);
        }
    }
}

}  // namespace
