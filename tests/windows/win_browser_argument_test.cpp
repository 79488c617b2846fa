// The disk cache option joins WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS.
#include <gtest/gtest.h>

#include "tests/support/fixtures.h"
#include "platform/win32/browser_arguments.h"

namespace {

// The variable that the function under test reads and extends; each case sets it through EnvGuard.
const char* kVariable = "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";
// The whole option, name and quoted folder; the cases expect it appended verbatim after a single
// space.
const Text kOption = u"--disk-cache-dir=\"C:\\Temp\\\\WebView2_Cache\"";

// An unset variable reports "<unset>" so that it cannot be mistaken for a variable set to an empty
// value.
std::string current() {
    Text value;
    return platform::environmentVariable(T(kVariable), value) ? U(value) : "<unset>";
}

// Any occurrence of the name, even inside other text ("x--disk-cache-dirx"), counts as present and
// leaves the value alone; an unset variable becomes a leading space plus the option.
TEST(BrowserArgument, AddedOnceAndOnlyWhereItFits) {
    struct Case {
        const char* name;
        const char* before;  // nullptr: unset
        std::string after;
    } cases[] = {
        {"unset", nullptr, " " + U(kOption)},
        {"other options stay", "--lang=de --no-sandbox", "--lang=de --no-sandbox " + U(kOption)},
        {"already named", "--disk-cache-dir=/elsewhere", "--disk-cache-dir=/elsewhere"},
        {"named inside another text", "x--disk-cache-dirx", "x--disk-cache-dirx"},
    };
    for (const Case& c : cases) {
        // EnvGuard sets this case's starting value and restores the earlier one when the iteration
        // ends, so the cases do not leak into each other.
        EnvGuard env(kVariable, c.before);
        platform::addBrowserArgument(u"--disk-cache-dir", kOption);
        EXPECT_EQ(current(), c.after) << c.name;
        // After the first call the name is present, so the second call must find it and add
        // nothing.
        platform::addBrowserArgument(u"--disk-cache-dir", kOption);
        EXPECT_EQ(current(), c.after) << c.name << " (a second call changes nothing)";
    }
}

TEST(BrowserArgument, NearTheBufferLimit) {
    // 15999 characters plus the terminator just fill a 16,000-character buffer; the expected
    // result is longer than that, so the limit applies to reading the existing value, not to the
    // result.
    const std::string fits(15999, 'a');
    {
        EnvGuard env(kVariable, fits.c_str());
        platform::addBrowserArgument(u"--disk-cache-dir", kOption);
        EXPECT_EQ(current(), fits + " " + U(kOption));
    }
    // A value the 16,000-character buffer cannot hold is left untouched.
    const std::string tooLong(16000, 'a');
    EnvGuard env(kVariable, tooLong.c_str());
    platform::addBrowserArgument(u"--disk-cache-dir", kOption);
    EXPECT_EQ(current(), tooLong);
}

}  // namespace
