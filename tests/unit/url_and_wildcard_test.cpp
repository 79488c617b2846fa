// The URL split and the wildcard match that the proxy look-ups of both
// layers and the Linux file search share.
#include <gtest/gtest.h>

#include <string>

#include "platform/text_rules.h"

namespace {

// Each case pins one rule of the split. Without "://" the scheme defaults to "http". Userinfo is
// dropped up to the last '@', so "user:p@ss@" goes. Square brackets around an IPv6 host are
// stripped, even when the closing one is missing. Port, path, query and fragment are cut off, and
// the host keeps its case. An empty address gives "http" and an empty host.
TEST(SchemeAndHost, SplitsEveryFormOfAddress) {
    struct Case {
        const char* url;
        const char* scheme;
        const char* host;
    };
    const Case cases[] = {
        {"https://Example.org/path?q#f", "https", "Example.org"},
        {"example.org:8080/x", "http", "example.org"},
        {"ftp://user:p@ss@host.test:21/", "ftp", "host.test"},
        {"http://[::1]:3128/", "http", "::1"},
        {"http://[::1", "http", "::1"},
        {"http://host.test.?x", "http", "host.test."},
        {"", "http", ""},
    };
    for (const Case& c : cases) {
        std::string scheme, host;
        platform::schemeAndHost(std::string(c.url), scheme, host);
        EXPECT_EQ(scheme, c.scheme) << c.url;
        EXPECT_EQ(host, c.host) << c.url;
    }
    // The wide form gives the same parts.
    std::u16string scheme, host;
    // In the wide form the scheme keeps its case ("HTTPS"), and userinfo before a bracketed host
    // is dropped too.
    platform::schemeAndHost(std::u16string(u"HTTPS://a@[fe80::1]:1/"), scheme, host);
    EXPECT_EQ(scheme, u"HTTPS");
    EXPECT_EQ(host, u"fe80::1");
}

// '*' matches any run, including an empty one. '?' matches exactly one character. The whole name
// must be used up, so "a*b" fails on "abc". Case folding covers only A to Z, so "Ä" does not match
// "ä".
TEST(WildcardMatch, StarAndQuestionMarkIgnoringAsciiCase) {
    struct Case {
        const char16_t* pattern;
        const char16_t* name;
        bool match;
    };
    const Case cases[] = {
        {u"*.test", u"proxy.TEST", true},
        {u"*", u"", true},
        {u"?", u"", false},
        {u"a*b*c", u"aXbYbc", true},
        {u"a*b", u"ab", true},
        {u"a*b", u"abc", false},
        {u"setup?.exe", u"Setup1.EXE", true},
        {u"setup?.exe", u"setup.exe", false},
        {u"\u00c4*", u"\u00e4x", false},  // only ASCII letters fold
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        EXPECT_EQ(platform::wildcardMatch(cases[i].pattern, cases[i].name), cases[i].match) << "case " << i;
    }
}

}  // namespace
