/*
 * Folds ASCII case and builds caseless prefix and equality tests on it, alongside substring
 * replacement, space trimming, Windows command-line splitting and recursive wildcard matching.
 * Each narrow and wide overload runs the same loop over its own character type. equalsCaseless
 * reuses startsWithCaseless once the lengths agree, and wildcardMatch folds through asciiLower so
 * a pattern matches a name in either case.
 */
#include "platform/text_rules.h"

namespace platform {

// Adding 32 moves A-Z (0x41-0x5A) onto a-z (0x61-0x7A); letters outside ASCII are left as they
// are.
char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool startsWithCaseless(const Text& text, const Text& prefix) {
    // A text shorter than the prefix cannot begin with it, and this check keeps the index loop
    // inside text.
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (asciiLower(text[i]) != asciiLower(prefix[i])) return false;
    }
    return true;
}

bool startsWithCaseless(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (asciiLower(text[i]) != asciiLower(prefix[i])) return false;
    }
    return true;
}

bool equalsCaseless(const Text& text, const Text& other) {
    // With equal lengths the prefix test compares every character.
    return text.size() == other.size() && startsWithCaseless(text, other);
}

bool equalsCaseless(std::string_view text, std::string_view other) {
    return text.size() == other.size() && startsWithCaseless(text, other);
}

Text lowerAscii(Text text) {
    for (char16_t& c : text) c = asciiLower(c);
    return text;
}

std::string lowerAscii(std::string text) {
    for (char& c : text) c = asciiLower(c);
    return text;
}

Text replaceAll(const Text& text, const Text& find, const Text& replacement) {
    // An empty find would be found at the same position forever, so the text comes back unchanged.
    if (find.empty()) return text;
    Text out;
    out.reserve(text.size());
    size_t start = 0;
    // The search resumes just past each hit, so replacements are not rescanned and hits never
    // overlap: "aa" in "aaa" is replaced once, leaving the trailing "a".
    for (size_t hit; (hit = text.find(find, start)) != Text::npos; start = hit + find.size()) {
        out.append(text, start, hit - start);
        out += replacement;
    }
    // Copies the tail after the last hit, or the whole text when nothing was found.
    out.append(text, start, Text::npos);
    return out;
}

Text trimSpaces(const Text& text) {
    const size_t first = text.find_first_not_of(u' ');
    // An empty text or one of spaces only gives an empty result.
    if (first == Text::npos) return Text();
    // At least one non-space exists here, so the last one is found; for " ab " first is 1, last is
    // 2, and the length is 2.
    return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

// CommandLineToArgvW's rules: the program name ends at the closing quote or
// the first blank, with no escapes; in the arguments 2n backslashes before a
// quote give n backslashes and toggle quoting, 2n+1 give n and a literal
// quote, and "" inside quotes is a literal quote.
std::vector<Text> splitCommandLine(const Text& line) {
    std::vector<Text> args;
    size_t i = 0;
    const size_t n = line.size();
    Text program;
    if (i < n && line[i] == u'"') {
        ++i;
        while (i < n && line[i] != u'"') program += line[i++];
        if (i < n) ++i;
    } else {
        while (i < n && !isBlank(line[i])) program += line[i++];
    }
    // The program name is always the first element, an empty one when the line is empty.
    args.push_back(program);
    for (;;) {
        while (i < n && isBlank(line[i])) ++i;
        if (i >= n) break;
        Text arg;
        bool quoted = false;
        // A blank ends the argument only outside quotes, and quoting can toggle mid-argument: a"b
        // c"d gives ab cd.
        while (i < n && (quoted || !isBlank(line[i]))) {
            if (line[i] == u'\\') {
                size_t count = 0;
                while (i < n && line[i] == u'\\') {
                    ++count;
                    ++i;
                }
                // Three backslashes before a quote add one backslash and a literal quote,
                // consuming the quote; four add two and leave the quote for the next pass to
                // toggle quoting.
                if (i < n && line[i] == u'"') {
                    arg.append(count / 2, u'\\');
                    if (count % 2) {
                        arg += u'"';
                        ++i;
                    }
                } else {
                    // Backslashes not followed by a quote are kept as written.
                    arg.append(count, u'\\');
                }
            } else if (line[i] == u'"') {
                // Inside quotes a doubled quote adds one literal quote and quoting stays on.
                if (quoted && i + 1 < n && line[i + 1] == u'"') {
                    arg += u'"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += line[i++];
            }
        }
        args.push_back(arg);
    }
    return args;
}

bool wildcardMatch(const char16_t* pattern, const char16_t* name) {
    // An exhausted pattern matches only an exhausted name.
    if (*pattern == 0) return *name == 0;
    if (*pattern == u'*') {
        // Tries the rest of the pattern against every suffix of name, the empty one included;
        // "*.txt" against "a.txt" succeeds when p reaches ".txt".
        for (const char16_t* p = name;; ++p) {
            if (wildcardMatch(pattern + 1, p)) return true;
            if (*p == 0) return false;
        }
    }
    // A literal character or "?" needs one more character of name.
    if (*name == 0) return false;
    if (*pattern != u'?' && asciiLower(*pattern) != asciiLower(*name)) return false;
    return wildcardMatch(pattern + 1, name + 1);
}

}  // namespace platform
