// The small text rules every floor shares: ASCII case folding as Windows'
// ordinal caseless comparisons do it (never the locale's), prefixes,
// trimming, replacing, the Windows command-line rules, wildcards and a URL's
// scheme and host. Plain logic, no operating-system call, so it is tested
// on either build.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform {

// A-Z to a-z; every other character stays, as Windows' ordinal
// case-insensitive comparisons of ASCII names do.
char16_t asciiLower(char16_t c);
char asciiLower(char c);
// The text with A-Z folded to a-z.
Text lowerAscii(Text text);
std::string lowerAscii(std::string text);
// Whether text begins with prefix, or equals other, ignoring the case of
// ASCII letters.
bool startsWithCaseless(const Text& text, const Text& prefix);
bool startsWithCaseless(std::string_view text, std::string_view prefix);
bool equalsCaseless(const Text& text, const Text& other);
bool equalsCaseless(std::string_view text, std::string_view other);

// Replaces every non-overlapping occurrence of find, left to right, without
// rescanning inserted text. An empty find changes nothing.
Text replaceAll(const Text& text, const Text& find, const Text& replacement);

// Removes leading and trailing U+0020 only; tabs and line breaks stay.
Text trimSpaces(const Text& text);

// Splits a command line into arguments as CommandLineToArgvW does.
std::vector<Text> splitCommandLine(const Text& line);

// "*" any run, "?" one character, ASCII letters in either case: the
// wildcards of FindFirstFileW and of the proxy bypass list.
bool wildcardMatch(const char16_t* pattern, const char16_t* name);

// The scheme and the host of url as written: "http" when it names no scheme,
// no user part, an IPv6 host without its brackets. For the narrow URLs of
// the transfer and the wide ones of WinHTTP alike; callers fold the case.
template <typename String>
void schemeAndHost(const String& url, String& scheme, String& host) {
    using Char = typename String::value_type;
    const Char separator[] = {':', '/', '/', 0};
    const Char ends[] = {'/', '?', '#', 0};
    const Char http[] = {'h', 't', 't', 'p', 0};
    const size_t colon = url.find(separator);
    scheme = colon == String::npos ? String(http) : url.substr(0, colon);
    size_t start = colon == String::npos ? 0 : colon + 3;
    size_t end = url.find_first_of(ends, start);
    if (end == String::npos) end = url.size();
    const size_t at = url.rfind(Char('@'), end);
    if (at != String::npos && at >= start) start = at + 1;
    const String authority = url.substr(start, end - start);
    if (!authority.empty() && authority[0] == Char('[')) {
        const size_t close = authority.find(Char(']'));
        host = authority.substr(1, close == String::npos ? String::npos : close - 1);
    } else {
        host = authority.substr(0, authority.find(Char(':')));
    }
}

}  // namespace platform
