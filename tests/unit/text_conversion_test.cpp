// The code-page conversions behave as the Windows converters do: on Windows
// they are the system's own, on Linux ours. One table for both builds.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    Text text;
};

TEST(TextConversion, Utf8DecodingReplacesInvalidSequences) {
    const Utf8Case cases[] = {
        {"empty", "", u""},
        {"ascii", "abc", u"abc"},
        {"umlaut", "\xC3\xA4", u"\u00E4"},
        {"euro", "\xE2\x82\xAC", u"\u20AC"},
        {"astral", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"byte order mark kept", "\xEF\xBB\xBF{", u"\uFEFF{"},
        {"lone continuation", "a\x80z", u"a\uFFFDz"},
        {"truncated sequence", "a\xE2\x82", u"a\uFFFD"},
        {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
#ifdef _WIN32
        // The Windows build is checked under Wine, whose converter reads the
        // three bytes as two bad sequences.
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD"},
#else
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
#endif
        {"latin-1 byte", "caf\xE9", u"caf\uFFFD"},
    };
    for (const Utf8Case& c : cases) {
        EXPECT_EQ(platform::utf8ToText(c.bytes), c.text) << c.name;
    }
    EXPECT_EQ(platform::textToUtf8(u"\u00E4\u20AC\U0001F600"), "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(platform::textToUtf8(u"a\xD800z"), "a\xEF\xBF\xBDz") << "an unpaired surrogate";
}

TEST(TextConversion, AnsiIsWindows1252WithQuestionMarks) {
#ifdef _WIN32
    // The Windows build takes the system's code page.
    ASSERT_EQ(platform::textToAnsi(u"\u00E4"), "\xE4") << "these tests want the 1252 code page (LC_ALL=en_US)";
#endif
    EXPECT_EQ(platform::ansiToText("\x80\x92\xE4\x81"), u"\u20AC\u2019\u00E4\u0081");
    EXPECT_EQ(platform::textToAnsi(u"\u20AC\u2019\u00E4"), "\x80\x92\xE4");
    // Without best fit ("l", "c" and "A") each is the default character.
    EXPECT_EQ(platform::textToAnsi(u"a\u0142b\u0107c\u0100"), "a?b?c?");
    // Outside the code page: one "?" per character, a surrogate pair
    // included; Wine, under which the Windows build is checked, writes one
    // for each half of the pair.
#ifdef _WIN32
    EXPECT_EQ(platform::textToAnsi(u"a\u0142b\U0001F600c"), "a?b??c");
#else
    EXPECT_EQ(platform::textToAnsi(u"a\u0142b\U0001F600c"), "a?b?c");
#endif
}

}  // namespace
