// The command line read as PowerShell's parser reads the one command we
// answer.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/linux/signature_checker/signature_checker.h"

namespace signature_checker {

namespace {

// ---- The command, in PowerShell's reading --------------------------------
// The text stays UTF-8 bytes throughout, so that a path reaches the file
// system exactly as it came.

// Length in bytes of the whitespace character at i, or 0. The set is
// Unicode's white space, as PowerShell's tokenizer sees blanks.
size_t spaceAt(const std::string& s, size_t i) {
    if (i >= s.size()) return 0;
    const unsigned char c = s[i];
    if (c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F)) return 1;
    auto byte = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0; };
    if (c == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0)) return 2;
    if (c == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) return 3;  // U+1680
    if (c == 0xE2 && byte(1) == 0x80) {
        const unsigned char b = byte(2);
        if ((b >= 0x80 && b <= 0x8A) || b == 0xA8 || b == 0xA9 || b == 0xAF) return 3;  // U+2000-200A, 2028, 2029, 202F
    }
    if (c == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) return 3;  // U+205F
    if (c == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) return 3;  // U+3000
    return 0;
}

// Length in bytes of a single quote at i, or 0: the apostrophe and the four
// typographic single quotes U+2018 to U+201B, which PowerShell treats alike.
size_t quoteAt(const std::string& s, size_t i) {
    if (i < s.size() && s[i] == '\'') return 1;
    if (i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80) {
        const unsigned char b = s[i + 2];
        if (b >= 0x98 && b <= 0x9B) return 3;
    }
    return 0;
}

size_t skipSpaces(const std::string& s, size_t i) {
    for (size_t n; (n = spaceAt(s, i)) > 0;) i += n;
    return i;
}

// Whether word (ASCII) stands at i, in any letter case; moves i past it.
bool takeWord(const std::string& s, size_t& i, const char* word) {
    const size_t n = strlen(word);
    if (s.size() - i < n || strncasecmp(s.c_str() + i, word, n) != 0) return false;
    i += n;
    return true;
}

// At least one blank; moves i past all of them.
bool takeSpaces(const std::string& s, size_t& i) {
    const size_t after = skipSpaces(s, i);
    if (after == i) return false;
    i = after;
    return true;
}

[[noreturn]] void parseError(const std::string& command, const std::string& message) {
    fprintf(stderr, "At line:1 char:1\n+ %s\nParserError: %s\n", command.c_str(), message.c_str());
    exit(1);
}

// The first count characters of text, stripped of blanks at both ends.
std::string excerpt(const std::string& text, size_t count) {
    size_t start = skipSpaces(text, 0), end = text.size();
    while (end > start) {
        size_t back = end - 1;
        while (back > start && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80) --back;
        if (spaceAt(text, back) != end - back) break;
        end = back;
    }
    size_t i = start;
    for (size_t n = 0; i < end && n < count; ++n) {
        ++i;
        while (i < end && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return text.substr(start, i - start);
}

// The words of the command around the path, blanks standing for a run of
// at least one blank; the letters of PowerShell's names and keywords in any
// case, as PowerShell reads them.
const char* const kBeforePath = "-NoProfile -NonInteractive -Command $s = Get-AuthenticodeSignature -LiteralPath ";
const char* const kAfterPath =
    "; 'quillbox-status: ' + $s.Status; if ($s.SignerCertificate) { 'quillbox-signer: ' + "
    "[Convert]::ToBase64String($s.SignerCertificate.SubjectName.RawData) }";

// Whether words stands at i, as above; moves i past it.
bool takeWords(const std::string& s, size_t& i, const std::string& words) {
    size_t at = i;
    for (size_t w = 0; w < words.size();) {
        const size_t space = words.find(' ', w);
        const std::string word = words.substr(w, space == std::string::npos ? std::string::npos : space - w);
        if (!takeWord(s, at, word.c_str())) return false;
        if (space == std::string::npos) break;
        if (!takeSpaces(s, at)) return false;
        w = space + 1;
    }
    i = at;
    return true;
}

}  // namespace

std::string parseCommand(const std::string& command) {
    size_t i = skipSpaces(command, 0);
    if (!takeWords(command, i, kBeforePath)) parseError(command, "The command is not supported here.");
    size_t quote = quoteAt(command, i);
    if (quote == 0) parseError(command, "Missing an argument for parameter 'LiteralPath'.");
    i += quote;
    std::string path;
    for (;;) {
        if (i >= command.size()) parseError(command, "The string is missing the terminator: '.");
        quote = quoteAt(command, i);
        if (quote == 0) {
            path += command[i++];
            continue;
        }
        const size_t second = quoteAt(command, i + quote);
        if (second == 0) {
            i += quote;
            break;
        }
        // A doubled quote stands for the second one.
        path += command.substr(i + quote, second);
        i += quote + second;
    }
    size_t t = i;
    if (!takeWords(command, t, kAfterPath) || skipSpaces(command, t) != command.size()) {
        parseError(command, "Unexpected token '" + excerpt(command.substr(i), 40) + "' in expression or statement.");
    }
    return path;
}

}  // namespace signature_checker
