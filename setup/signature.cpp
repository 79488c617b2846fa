#include "setup/signature.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "platform/text_rules.h"
#include "setup/runner.h"

namespace {

// PowerShell prints each fact behind its marker, on a line of its own.
constexpr const char16_t* kStatusMarker = u"quillbox-status: ";
constexpr const char16_t* kSignerMarker = u"quillbox-signer: ";

// The key of an expected signer ("CN=...") as the object identifier its
// attribute carries in a certificate's name.
std::string attributeOid(const Text& key) {
    static const struct {
        const char16_t* key;
        const char* oid;
    } kKeys[] = {{u"CN", "2.5.4.3"}, {u"O", "2.5.4.10"}, {u"OU", "2.5.4.11"},
                 {u"C", "2.5.4.6"},  {u"L", "2.5.4.7"},  {u"S", "2.5.4.8"}};
    for (const auto& known : kKeys) {
        if (platform::equalsCaseless(key, known.key)) return known.oid;
    }
    return std::string();
}

int base64Digit(char16_t c) {
    if (c >= u'A' && c <= u'Z') return c - u'A';
    if (c >= u'a' && c <= u'z') return c - u'a' + 26;
    if (c >= u'0' && c <= u'9') return c - u'0' + 52;
    if (c == u'+') return 62;
    if (c == u'/') return 63;
    return -1;
}

// Base64 with padding, nothing else: any other character, a wrong length or
// bits left over that are not zero, and nothing is decoded.
bool decodeBase64(const Text& text, std::string& bytes) {
    bytes.clear();
    if (text.empty() || text.size() % 4 != 0) return false;
    const size_t padding = text.size() - 1 - std::min(text.find_last_not_of(u'='), text.size() - 1);
    if (padding > 2) return false;
    unsigned buffer = 0;
    int bits = 0;
    for (size_t i = 0; i < text.size() - padding; ++i) {
        const int digit = base64Digit(text[i]);
        if (digit < 0) return false;
        buffer = (buffer << 6) | static_cast<unsigned>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return (buffer & ((1u << bits) - 1)) == 0;
}

// The rest of the first line that begins with marker, from after it; with
// toEnd, everything from there to the report's end. Empty when there is
// no such line.
Text afterMarker(const Text& report, const Text& marker, bool toEnd) {
    for (size_t start = 0; start <= report.size();) {
        size_t end = report.find(u'\n', start);
        if (end == Text::npos) end = report.size();
        if (report.compare(start, marker.size(), marker) == 0) {
            const size_t from = start + marker.size();
            return report.substr(from, (toEnd ? report.size() : end) - from);
        }
        start = end + 1;
    }
    return Text();
}

// Whether value is the expected one, or begins with it and a blank: its
// ASCII letters in any case, every other character exactly as it stands.
bool namesExpected(const Text& value, const Text& expected) {
    if (!platform::startsWithCaseless(value, expected)) return false;
    return value.size() == expected.size() || value[expected.size()] == u' ';
}

// A name from a certificate as it may be shown in a box: no control
// characters, and none that turns the direction of the text around it.
Text showableName(const Text& name) {
    Text shown;
    for (char16_t c : name) {
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        const bool direction =
            c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
        if (!control && !direction) shown += c;
    }
    // A name of any length could push the box off the screen.
    if (shown.size() > 200) shown.resize(shown[199] >= 0xD800 && shown[199] <= 0xDBFF ? 199 : 200);
    return platform::trimSpaces(shown);
}

// The status names PowerShell prints are letters; anything else is not shown.
Text statusName(const Text& status) {
    Text name;
    for (char16_t c : status.substr(0, 40)) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) name += c;
    }
    return name;
}

SignatureRefusal refusalOf(const Text& status) {
    if (status.empty()) return SignatureRefusal::NotChecked;
    if (status == u"NotSigned" || status == u"NotSupportedFileFormat") return SignatureRefusal::NoSignature;
    if (status == u"HashMismatch") return SignatureRefusal::Broken;
    return SignatureRefusal::NotTrusted;
}

}  // namespace

Text signatureCommand(const Text& path) {
    // Inside a single-quoted PowerShell string each of its five single quotes
    // is written twice; -LiteralPath keeps [ ] * ? from being a wildcard that
    // would make PowerShell check some other file. No profile runs, nothing
    // waits for input, and nothing is formatted for the console: the status
    // by its name and the signer's subject as the bytes of its encoding.
    Text quoted;
    for (char16_t c : path) {
        quoted += c;
        if (c == u'\'' || c == 0x2018 || c == 0x2019 || c == 0x201A || c == 0x201B) quoted += c;
    }
    return u"-NoProfile -NonInteractive -Command $s = Get-AuthenticodeSignature -LiteralPath '" + quoted + u"'; '" +
           kStatusMarker + u"' + $s.Status; if ($s.SignerCertificate) { '" + kSignerMarker +
           u"' + [Convert]::ToBase64String($s.SignerCertificate.SubjectName.RawData) }";
}

int judgeSignatureReport(const Text& rawReport, const Text& expectedSigner, SignatureVerdict* verdict) {
    SignatureVerdict ignored;
    SignatureVerdict& why = verdict ? *verdict : ignored;
    why = SignatureVerdict();
    // The runner's separators can fall inside a word.
    const Text report = platform::replaceAll(rawReport, u"\r", Text());
    const Text status = afterMarker(report, kStatusMarker, false);
    why.status = statusName(status);
    if (status != u"Valid") {
        why.refusal = refusalOf(why.status);
        return 0;
    }
    why.refusal = SignatureRefusal::OtherPublisher;
    // A console may wrap the signer's line anywhere; what stays is Base64.
    Text encoded = afterMarker(report, kSignerMarker, true);
    encoded.erase(std::remove_if(encoded.begin(), encoded.end(),
                                 [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }),
                  encoded.end());
    const size_t equals = expectedSigner.find(u'=');
    if (equals == Text::npos || equals == 0 || equals + 1 == expectedSigner.size()) return 0;
    const std::string oid = attributeOid(expectedSigner.substr(0, equals));
    const Text expected = expectedSigner.substr(equals + 1);
    std::string der;
    std::vector<platform::NameAttribute> attributes;
    if (oid.empty() || !decodeBase64(encoded, der) || !platform::decodeX500Name(der, attributes)) return 0;
    // An attribute of the signer's own name, wherever it stands in it; never
    // a text inside another attribute's value, nor anything of the issuer.
    for (const platform::NameAttribute& attribute : attributes) {
        if (attribute.oid == oid && namesExpected(attribute.value, expected)) return 1;
    }
    for (const platform::NameAttribute& attribute : attributes) {
        if (attribute.oid == "2.5.4.3" && why.publisher.empty()) why.publisher = showableName(attribute.value);
    }
    return 0;
}

Text signatureRefusalCause(const SignatureVerdict& verdict) {
    switch (verdict.refusal) {
    case SignatureRefusal::NoSignature: return localizedMessage(u"causeSigNone");
    case SignatureRefusal::Broken: return localizedMessage(u"causeSigBroken");
    case SignatureRefusal::NotTrusted: return localizedMessage(u"causeSigNotTrusted", u"<status>", verdict.status);
    case SignatureRefusal::OtherPublisher:
        return verdict.publisher.empty() ? localizedMessage(u"causeSigOtherUnnamed")
                                         : localizedMessage(u"causeSigOther", u"<publisher>", verdict.publisher);
    case SignatureRefusal::NotChecked: break;
    }
    return localizedMessage(u"causeSigNotChecked");
}

int verifySignature(const Text& path, const Text& expectedSigner, const std::atomic<bool>* cancel,
                    SignatureVerdict* verdict) {
    if (verdict) *verdict = SignatureVerdict();
    // PowerShell rebuilds its command from arguments split at blanks, so a run
    // of blanks in the path would name another file: fail closed.
    if (path.find(u"  ") != Text::npos || path.find(u'\t') != Text::npos) return 0;
    const Text report = runAndCapture(u"powershell.exe", signatureCommand(path), Text(), u"\r", true, cancel);
    if (cancel && *cancel) return 0;
    return judgeSignatureReport(report, expectedSigner, verdict);
}
