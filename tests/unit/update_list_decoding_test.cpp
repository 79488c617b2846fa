// A list file's bytes to text, by its byte-order mark: the same table for
// both builds, each with its own converters (the system's on Windows).
#include <gtest/gtest.h>

#include "net/update_list.h"

namespace {

struct DecodeCase {
    const char* name;
    std::string bytes;
    Text text;
};

TEST(UpdateListFile, DecodingByByteOrderMark) {
    const DecodeCase cases[] = {
        {"utf-8 mark", "\xEF\xBB\xBF{\"n\":\"\xC3\xA4\"}", u"{\"n\":\"\u00E4\"}"},
        {"utf-16 le", std::string("\xFF\xFE{\0\xE4\0}\0", 8), u"{\u00E4}"},
        {"utf-16 le, odd byte ignored", std::string("\xFF\xFE{\0}\0x", 7), u"{}"},
        {"utf-16 le, zero units dropped", std::string("\xFF\xFE\0\0{\0\0\0}\0", 10), u"{}"},
        {"utf-16 be mark skipped, rest ansi", std::string("\xFE\xFF{\xE4}", 5), u"{\u00E4}"},
        {"utf-32 be mark skipped", std::string("\0\0\xFE\xFF{}", 6), u"{}"},
        {"no mark, utf-8", "{\"n\":\"M\xC3\xBCller\"}", u"{\"n\":\"M\u00FCller\"}"},
        {"no mark, ansi", "{\"n\":\"M\xFCller \x80\"}", u"{\"n\":\"M\u00FCller \u20AC\"}"},
        {"zero bytes dropped", std::string("{\0}\r\n", 5), u"{}\r\n"},
        {"empty", "", u""},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(decodeListFile(c.bytes), c.text) << c.name;
    }
}

}  // namespace
