// The decision on what PowerShell prints for a signature: the status by its
// name and the signer's subject as Base64 of its DER bytes. The names are
// built here byte by byte, so both layers decode the same inputs (OpenSSL on
// Linux, crypt32 under Wine).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/values.h"
#include "setup/signature.h"
#include "tests/support/base64.h"
#include "tests/support/fixtures.h"

namespace {

// DER's types of the values used here.
enum Tag : unsigned char { Utf8 = 0x0C, Printable = 0x13, Ia5 = 0x16, Bmp = 0x1E };

// Builds one DER element: the tag byte, a definite length, then the content. The length takes one
// byte below 0x80, 0x81 plus one byte below 0x100, and otherwise 0x82 plus two bytes, high byte
// first. For example, 300 content bytes give the header 0x82 0x01 0x2C.
std::string der(unsigned char tag, const std::string& content) {
    std::string out(1, static_cast<char>(tag));
    const size_t n = content.size();
    if (n < 0x80) {
        out += static_cast<char>(n);
    } else if (n < 0x100) {
        out += "\x81" + std::string(1, static_cast<char>(n));
    } else {
        out += "\x82" + std::string(1, static_cast<char>(n >> 8)) + static_cast<char>(n & 0xFF);
    }
    return out + content;
}

// One attribute type and value of a distinguished name. The type defaults to UTF8String, so only
// other string types need naming.
struct Attribute {
    std::string oid;  // the encoded identifier's content bytes
    Text value;
    Tag type = Utf8;
};

// The content bytes of each attribute's object identifier, without the 0x06 tag and length that
// name() adds around them.
const std::string CN = "\x55\x04\x03", O = "\x55\x04\x0A", OU = "\x55\x04\x0B", C = "\x55\x04\x06",
                  SURNAME = "\x55\x04\x04", SERIAL = "\x55\x04\x05", STREET = "\x55\x04\x09",
                  EMAIL = std::string("\x2A\x86\x48\x86\xF7\x0D\x01\x09\x01", 9);

// UTF8String, PrintableString and IA5String values are written as UTF-8. A BMPString is written as
// UTF-16 big-endian, two bytes per code unit with the high byte first, so u"ab" gives 00 61 00 62.
// A character beyond the BMP stays as its two surrogate units.
std::string valueBytes(const Attribute& a) {
    if (a.type != Bmp) return platform::textToUtf8(a.value);
    std::string out;
    for (char16_t c : a.value) out += std::string(1, static_cast<char>(c >> 8)) + static_cast<char>(c & 0xFF);
    return out;
}

// A name of parts, each part a set of attributes.
std::string name(const std::vector<std::vector<Attribute>>& parts) {
    // Each part becomes a SET (0x31) of SEQUENCEs (0x30), each holding the OID (0x06) and the
    // typed value. The whole name is one outer SEQUENCE, so an empty list yields just 30 00.
    std::string rdns;
    for (const auto& part : parts) {
        std::string set;
        for (const Attribute& a : part) set += der(0x30, der(0x06, a.oid) + der(a.type, valueBytes(a)));
        rdns += der(0x31, set);
    }
    return der(0x30, rdns);
}

// Gives each attribute a part of its own, in the given order, as most real subjects are laid out.
std::string simpleName(const std::vector<Attribute>& attributes) {
    std::vector<std::vector<Attribute>> parts;
    for (const Attribute& a : attributes) parts.push_back({a});
    return name(parts);
}

// What the runner hands over: PowerShell's two lines, the signer's wrapped
// as a console of width columns wraps it (at width - 1), with the runner's
// separator after each piece it read, here and there inside a line.
Text report(const std::string& encodedName, size_t width = 0, const std::string& status = "Valid") {
    // After the first break at width - 1, each later break sits width + 1 further on, because the
    // inserted "\r\n" adds two characters. With width 80 the breaks land at 79 and 160, so every
    // piece holds 79 characters.
    std::string signer = "quillbox-signer: " + encodedName;
    // A width of 0 or 1 leaves the signer's line unwrapped.
    if (width > 1) {
        for (size_t at = width - 1; at < signer.size(); at += width + 1) signer.insert(at, "\r\n");
    }
    std::string text = "quillbox-status: " + status + "\r\n" + signer + "\r\n";
    // A lone "\r" a third of the way in stands for the runner's separator. The judge has to read
    // through it wherever it falls, even inside the status or marker text.
    text.insert(text.size() / 3, "\r");
    return platform::ansiToText(text);
}

// Encodes the DER name as Base64 and reports it with the status "Valid", unwrapped unless a width
// is given.
Text reportFor(const std::string& derName, size_t width = 0) { return report(base64(derName), width); }

// For an expected signer of "CN=tolvane", a common-name value counts if it equals the name or
// continues after an ASCII blank. Letter case and the string type do not matter, nor does the
// common name's place among the attributes. Any other character after the name, a different
// script, or the name inside another attribute's value does not count.
TEST(SignerName, OnlyTheSignersOwnCommonNameCounts) {
    const std::vector<Attribute> ev = {
        {C, u"DE", Printable},
        {"\x55\x04\x08", u"Bayern"},
        {"\x55\x04\x07", u"M\u00fcnchen"},
        {STREET, u"Musterstra\u00dfe 12 \U0001F4E7"},
        {O, u"tolvane GmbH"},
        {"\x55\x04\x0F", u"Private Organization"},
        {SERIAL, u"HRB 123456", Printable},
        {std::string("\x2B\x06\x01\x04\x01\x82\x37\x3C\x02\x01\x03", 11), u"DE", Printable},
    };
    // The common name is put at each end of a long EV subject, which also carries non-ASCII text
    // and a character beyond the BMP. This shows that position and the surrounding attributes do
    // not change the verdict.
    std::vector<Attribute> evFirst = ev, evLast = ev;
    evFirst.insert(evFirst.begin(), {CN, u"tolvane GmbH"});
    evLast.push_back({CN, u"tolvane GmbH"});
    struct Case {
        const char* what;
        std::string derName;
        int expected;
    } cases[] = {
        {"the maker", simpleName({{C, u"DE", Printable}, {O, u"tolvane GmbH"}, {CN, u"tolvane GmbH"}}), 1},
        {"the name alone", simpleName({{CN, u"tolvane"}}), 1},
        {"capitals", simpleName({{CN, u"TOLVANE GmbH"}}), 1},
        {"a printable string", simpleName({{CN, u"tolvane GmbH", Printable}}), 1},
        {"a BMP string", simpleName({{CN, u"tolvane GmbH", Bmp}}), 1},
        {"a longer name after a blank", simpleName({{CN, u"tolvane GmbH Software Division"}}), 1},
        {"part of a multi-valued part", name({{{CN, u"tolvane GmbH"}, {OU, u"Code Signing"}}, {{O, u"x"}}}), 1},
        {"an EV subject, CN first", simpleName(evFirst), 1},
        {"an EV subject, CN last", simpleName(evLast), 1},
        {"an emoji elsewhere", simpleName({{O, u"\U0001F600 \u00e4"}, {CN, u"tolvane"}}), 1},
        // Names that begin with the maker's, or only look so.
        {"a longer word", simpleName({{CN, u"Tolvanen Oy"}}), 0},
        {"a hyphen", simpleName({{CN, u"tolvane-x"}}), 0},
        {"a dot", simpleName({{CN, u"tolvane.example"}}), 0},
        {"a bracket", simpleName({{CN, u"Tolvane(Test)"}}), 0},
        {"shorter", simpleName({{CN, u"tolvan"}}), 0},
        {"an umlaut after", simpleName({{CN, u"tolvane\u00e4 AG"}}), 0},
        {"an accent after", simpleName({{CN, u"tolvane\u00e9"}}), 0},
        {"a macron inside", simpleName({{CN, u"Tolv\u0101ne SIA"}}), 0},
        {"an ogonek inside", simpleName({{CN, u"Tolv\u0105ne sp. z o.o."}}), 0},
        {"fullwidth letters", simpleName({{CN, u"\uff54\uff4f\uff4c\uff56\uff41\uff4e\uff45"}}), 0},
        {"a line feed inside", simpleName({{CN, u"tol\nvane"}}), 0},
        {"a carriage return inside", simpleName({{CN, u"tol\rvane"}}), 0},
        {"a zero after", simpleName({{CN, Text(u"tolvane\0Evil Corp", 17)}}), 0},
        {"a zero at the end", simpleName({{CN, Text(u"tolvane\0", 8)}}), 0},
        {"a zero at the end, as a BMP string", simpleName({{CN, Text(u"tolvane\0", 8), Bmp}}), 0},
        {"a tab after", simpleName({{CN, u"tolvane\tGmbH"}}), 0},
        {"a no-break space after", simpleName({{CN, u"tolvane\u00a0GmbH"}}), 0},
        {"an ideographic space after", simpleName({{CN, u"tolvane\u3000GmbH"}}), 0},
        {"a line break after", simpleName({{CN, u"tolvane\r\nGmbH"}}), 0},
        {"a blank before", simpleName({{CN, u" tolvane"}}), 0},
        // The maker's name inside another attribute's value or key.
        {"inside OU", simpleName({{C, u"US", Printable}, {OU, u"CN=tolvane"}, {CN, u"Evil Corp"}}), 0},
        {"inside O after a comma", simpleName({{C, u"US", Printable}, {O, u"x, CN=tolvane GmbH"}}), 0},
        {"fullwidth separators", simpleName({{CN, u"Evil"}, {O, u"x\uff0c CN\uff1dtolvane"}}), 0},
        {"inside quotes", simpleName({{CN, u"Evil \"CN=tolvane\" Ltd"}}), 0},
        {"beside Evil in one part", name({{{OU, u"CN=tolvane"}, {CN, u"Evil"}}}), 0},
        {"an e-mail address", simpleName({{EMAIL, u"CN=tolvane@example.org", Ia5}, {CN, u"Evil"}}), 0},
        {"as a surname", simpleName({{SURNAME, u"tolvane"}}), 0},
        {"no attributes", name({}), 0},
    };
    for (const Case& c : cases) {
        // Every name is judged unwrapped and at 80 and 120 columns, so the console's wrapping must
        // never change the result.
        for (size_t width : {0u, 80u, 120u}) {
            EXPECT_EQ(judgeSignatureReport(reportFor(c.derName, width), u"CN=tolvane"), c.expected)
                << c.what << " at " << width << " columns";
        }
    }
}

// The signer's line must hold canonical Base64 of exactly one DER name, with nothing left over.
TEST(SignerName, OnlyOneWellFormedNameCounts) {
    const std::string maker = simpleName({{CN, u"tolvane GmbH"}});
    const std::string encoded = base64(maker);
    // The second-to-last character is overwritten, so the encoding no longer matches the canonical
    // one for the maker's bytes.
    std::string badPadding = encoded;
    badPadding[badPadding.size() - 2] = 'B';  // bits beyond the last byte that are not zero
    std::string longForm = maker;
    // The outer length is rewritten in the long form (0x81 followed by the same byte). BER allows
    // this, but DER requires the short form below 0x80, so it must be refused.
    longForm.replace(1, 1, "\x81" + std::string(1, maker[1]));  // a length DER writes short
    struct Case {
        const char* what;
        std::string encodedName;
        int expected;
    } cases[] = {
        {"the name", encoded, 1},
        {"a byte after the name", base64(maker + '\0'), 0},
        {"a second name after it", base64(maker + maker), 0},
        {"cut short", base64(maker.substr(0, maker.size() - 1)), 0},
        {"a length in the long form", base64(longForm), 0},
        {"not a sequence", base64(der(0x31, maker.substr(2))), 0},
        {"without padding", encoded.substr(0, encoded.find('=')), encoded.find('=') == std::string::npos},
        {"padding bits set", badPadding, badPadding == encoded},
        {"a character outside Base64", encoded.substr(0, 4) + "*" + encoded.substr(5), 0},
        {"text after it", encoded + " Status: Valid", 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(judgeSignatureReport(report(c.encodedName, 80), u"CN=tolvane"), c.expected) << c.what;
    }
}

// The first status line decides the result. It must start its line and read exactly "Valid", with
// matching case and no blanks, and a signer's line must follow.
TEST(SignatureReport, TheStatusLineMustSayValid) {
    const std::string maker = base64(simpleName({{CN, u"tolvane GmbH"}}));
    EXPECT_EQ(judgeSignatureReport(report(maker, 0, "Valid"), u"CN=tolvane"), 1);
    for (const char* status :
         {"NotTrusted", "HashMismatch", "NotSigned", "UnknownError", "", "valid", "Valid ", "ValidNot", " Valid"}) {
        EXPECT_EQ(judgeSignatureReport(report(maker, 0, status), u"CN=tolvane"), 0) << "'" << status << "'";
    }
    // A signer's line without wrapping, so each case controls the rest of the report itself.
    const Text signer = u"quillbox-signer: " + T(maker) + u"\r\n";
    struct Case {
        const char* what;
        Text report;
        int expected;
    } cases[] = {
        {"split by separators", u"quillbox-sta\rtus: Va\rlid\r\n" + signer, 1},
        {"no status", signer, 0},
        {"only a later status is valid", u"quillbox-status: NotSigned\r\nquillbox-status: Valid\r\n" + signer, 0},
        {"no signer", u"quillbox-status: Valid\r\n", 0},
        {"the marker inside a line", u"x quillbox-status: Valid\r\n" + signer, 0},
        {"empty", u"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(judgeSignatureReport(c.report, u"CN=tolvane"), c.expected) << c.what;
}

// The expected signer is a key=value pair; both the key and the value are compared regardless of
// letter case. The value must follow the key's own attribute. A missing key, a missing value, an
// unknown key or an empty string refuses the file.
TEST(SignatureReport, TheExpectedSignerNamesItsKey) {
    const Text maker = reportFor(simpleName({{O, u"tolvane GmbH"}, {CN, u"Other"}}));
    EXPECT_EQ(judgeSignatureReport(maker, u"O=tolvane"), 1);
    EXPECT_EQ(judgeSignatureReport(maker, u"o=TOLVANE GMBH"), 1);
    for (const char16_t* expected : {u"CN=tolvane", u"tolvane", u"=tolvane", u"O=", u"XY=tolvane", u""}) {
        EXPECT_EQ(judgeSignatureReport(maker, expected), 0) << U(expected);
    }
}

// What a refused signature's box tells after its message: what PowerShell
// reported, or whom the signer names, with nothing that could hide or turn
// text around it.
TEST(SignatureReport, ARefusalSaysWhy) {
    // Loads the message texts that signatureRefusalCause looks up by ActiveLanguage.
    fillCatalogue();
    const std::string maker = base64(simpleName({{CN, u"tolvane GmbH"}}));
    const Text other = u"The file was signed by another publisher: ";
    struct Case {
        const char* what;
        Text report;
        Text cause;
    } cases[] = {
        {"not signed", report(maker, 0, "NotSigned"), u"The file carries no signature."},
        {"not a program", report(maker, 0, "NotSupportedFileFormat"), u"The file carries no signature."},
        {"changed", report(maker, 0, "HashMismatch"),
         u"The signature is broken, or the file was changed after it was signed."},
        {"untrusted", report(maker, 0, "NotTrusted"), u"Windows does not trust the signature (NotTrusted)."},
        {"odd status", report(maker, 0, "Un<b>known\u202E"), u"Windows does not trust the signature (Unbknown)."},
        {"nothing", u"", u"The signature could not be checked: PowerShell did not answer."},
        {"another", reportFor(simpleName({{O, u"tolvane GmbH"}, {CN, u"Other Vendor Ltd"}})),
         other + u"Other Vendor Ltd."},
        {"turned around", reportFor(simpleName({{CN, u"Evil \u202Eexe.\u2066Corp\u2069\u200F\u061C\u0007"}})),
         other + u"Evil exe.Corp."},
        {"line breaks", reportFor(simpleName({{CN, u"tol\r\nvane\u0085"}})), other + u"tolvane."},
        {"very long", reportFor(simpleName({{CN, Text(300, u'x')}})), other + Text(200, u'x') + u"."},
        {"no common name", reportFor(simpleName({{O, u"Other"}})), u"The file was signed by another publisher."},
        {"no decodable name", report("AAAA"), u"The file was signed by another publisher."},
    };
    ActiveLanguage = u"en";
    for (const Case& c : cases) {
        // The third argument receives what was found, and the refusal text is built from it
        // afterwards.
        SignatureVerdict verdict;
        EXPECT_EQ(judgeSignatureReport(c.report, u"CN=tolvane", &verdict), 0) << c.what;
        EXPECT_EQ(signatureRefusalCause(verdict), c.cause) << c.what;
    }
    // One verdict is rendered in three languages, which shows the language is applied when the
    // cause is built, not when the report is judged.
    SignatureVerdict verdict;
    judgeSignatureReport(reportFor(simpleName({{CN, u"Other"}})), u"CN=tolvane", &verdict);
    ActiveLanguage = u"de";
    EXPECT_EQ(signatureRefusalCause(verdict), u"Die Datei wurde von einem anderen Herausgeber signiert: Other.");
    ActiveLanguage = u"fr";
    EXPECT_EQ(signatureRefusalCause(verdict), u"Le fichier a été signé par un autre éditeur : Other.");
}

}  // namespace
