#include "setup/signature.h"

#include <pcre.h>

#include <vector>

#include "base/text.h"
#include "platform/common.h"
#include "setup/runner.h"

namespace {

const int kOptions = PCRE_CASELESS | PCRE_MULTILINE | PCRE_DOTALL | PCRE_UTF8 | PCRE_NO_UTF8_CHECK;

// Whether pattern matches subject; a pattern that does not compile matches
// nothing. With anchored, the match must start at the subject's start.
bool matches(const Text& pattern, const Text& subject, bool anchored = false) {
    const std::string utf8Pattern = platform::textToUtf8(pattern);
    const std::string utf8Subject = platform::textToUtf8(subject);
    const char* error = nullptr;
    int errorOffset = 0;
    pcre* compiled = pcre_compile(utf8Pattern.c_str(), kOptions, &error, &errorOffset, nullptr);
    if (!compiled) return false;
    int vector[30];
    const int result = pcre_exec(compiled, nullptr, utf8Subject.c_str(), static_cast<int>(utf8Subject.size()), 0,
                                 PCRE_NO_UTF8_CHECK | (anchored ? PCRE_ANCHORED : 0), vector, 30);
    pcre_free(compiled);
    return result >= 0;
}

std::vector<Text> lines(const Text& text) {
    std::vector<Text> out;
    size_t start = 0;
    for (size_t end; (end = text.find(u'\n', start)) != Text::npos; start = end + 1) {
        out.push_back(text.substr(start, end - start));
    }
    out.push_back(text.substr(start));
    return out;
}

Text trimBlanks(const Text& text) {
    const size_t first = text.find_first_not_of(u" \t");
    if (first == Text::npos) return Text();
    return text.substr(first, text.find_last_not_of(u" \t") - first + 1);
}

bool isSectionHeader(const Text& trimmed) {
    return trimmed.size() >= 2 && trimmed.front() == u'[' && trimmed.back() == u']';
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The signer certificate's subject as one line. Format-List indents a
// multi-line value to the column where its first line began, and wraps a line
// longer than the console at the console's width, going on in that column on
// the next line; the pieces of a wrapped name join with nothing between them.
// The subject ends at the blank line before the next section.
Text subjectName(const std::vector<Text>& reportLines) {
    Text name;
    size_t column = 0;
    bool inside = false;
    for (const Text& line : reportLines) {
        if (!inside) {
            const size_t header = line.find(u"[Subject]");
            if (header != Text::npos && line.rfind(u"SignerCertificate", 0) == 0) {
                inside = true;
                column = header;
            }
            continue;
        }
        const Text trimmed = trimBlanks(line);
        const bool property = !line.empty() && !isBlank(line[0]);
        if (trimmed.empty() || property || isSectionHeader(trimmed)) break;
        if (name.empty()) {
            name = trimmed;
            continue;
        }
        size_t indent = 0;
        while (indent < column && indent < line.size() && isBlank(line[indent])) ++indent;
        name += line.substr(indent);
    }
    return trimBlanks(name);
}

struct NameAttribute {
    Text key;
    Text value;
};

// Reads an X.500 name in Windows' string form: parts separated by ", ",
// the attributes of one part by " + ", a value in double quotes (a quote
// inside doubled) whenever it holds a separator or other special character.
// Anything else is not a name: false, so that nothing of it counts.
bool readName(const Text& name, std::vector<NameAttribute>& attributes) {
    size_t i = 0;
    for (;;) {
        const size_t equals = name.find(u'=', i);
        if (equals == Text::npos || equals == i) return false;
        NameAttribute attribute;
        attribute.key = name.substr(i, equals - i);
        for (char16_t c : attribute.key) {
            const bool keyCharacter =
                (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.';
            if (!keyCharacter) return false;
        }
        i = equals + 1;
        if (i < name.size() && name[i] == u'"') {
            for (++i;; ++i) {
                if (i >= name.size()) return false;
                if (name[i] != u'"') {
                    attribute.value += name[i];
                } else if (i + 1 < name.size() && name[i + 1] == u'"') {
                    attribute.value += u'"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        } else {
            size_t end = name.find_first_of(u",+", i);
            if (end == Text::npos) end = name.size();
            // " + " begins with the blank that the value seems to end with.
            if (end < name.size() && name[end] == u'+') {
                if (end == i || name[end - 1] != u' ') return false;
                --end;
            }
            attribute.value = name.substr(i, end - i);
            if (attribute.value.find(u'"') != Text::npos) return false;
            i = end;
        }
        attributes.push_back(attribute);
        if (i == name.size()) return true;
        if (name.compare(i, 2, u", ") == 0) {
            i += 2;
        } else if (name.compare(i, 3, u" + ") == 0) {
            i += 3;
        } else {
            return false;
        }
    }
}

bool equalsCaseless(const Text& a, const Text& b) { return a.size() == b.size() && platform::startsWithCaseless(a, b); }

// Whether one of the name's own attributes is the expected one: the same key,
// and a value that is the expected value, or begins with it and a blank.
bool namesSigner(const std::vector<NameAttribute>& attributes, const Text& expectedSigner) {
    const size_t equals = expectedSigner.find(u'=');
    if (equals == Text::npos || equals == 0) return false;
    const Text key = expectedSigner.substr(0, equals);
    const Text value = expectedSigner.substr(equals + 1);
    for (const NameAttribute& attribute : attributes) {
        if (!equalsCaseless(attribute.key, key) || !platform::startsWithCaseless(attribute.value, value)) continue;
        if (attribute.value.size() == value.size() || isBlank(attribute.value[value.size()])) return true;
    }
    return false;
}

}  // namespace

Text signatureCommand(const Text& path) {
    // Inside a single-quoted PowerShell string each of its five single quotes
    // is written twice; -LiteralPath keeps [ ] * ? from being a wildcard that
    // would make PowerShell check some other file.
    Text quoted;
    for (char16_t c : path) {
        quoted += c;
        if (c == u'\'' || c == 0x2018 || c == 0x2019 || c == 0x201A || c == 0x201B) quoted += c;
    }
    return u"Get-AuthenticodeSignature -LiteralPath '" + quoted +
           u"' | Format-List -property Status, SignerCertificate";
}

int judgeSignatureReport(const Text& rawReport, const Text& expectedSigner) {
    // The runner's separators can fall inside a word.
    const Text report = replaceAll(rawReport, u"\r", Text());
    const std::vector<Text> reportLines = lines(report);
    // The status is the first line that begins with "Status", so that a
    // certificate field holding such text cannot stand in for it.
    bool valid = false;
    for (const Text& line : reportLines) {
        if (!matches(u"Status", line, true)) continue;
        valid = matches(u"Status\\s*:\\s*Valid\\s*$", line, true);
        break;
    }
    if (!valid) return 0;
    // The signer is one attribute of the signer certificate's subject, read
    // as a name: never a text inside another attribute's value, nor anything
    // in the issuer. A character after the expected value that only looks
    // like punctuation (the report comes in the console's OEM code page and
    // is read as ANSI, so "ä" arrives as "„") does not end the name.
    std::vector<NameAttribute> attributes;
    const Text subject = subjectName(reportLines);
    return !subject.empty() && readName(subject, attributes) && namesSigner(attributes, expectedSigner) ? 1 : 0;
}

int verifySignature(const Text& path, const Text& expectedSigner, const std::atomic<bool>* cancel) {
    // PowerShell rebuilds its command from arguments split at blanks, so a run
    // of blanks in the path would name another file: fail closed.
    if (path.find(u"  ") != Text::npos || path.find(u'\t') != Text::npos) return 0;
    const Text report = runAndCapture(u"powershell.exe", signatureCommand(path), Text(), u"\r", true, cancel);
    if (cancel && *cancel) return 0;
    return judgeSignatureReport(report, expectedSigner);
}
