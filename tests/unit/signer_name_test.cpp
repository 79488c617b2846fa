// The decision on PowerShell's signature report, as Windows writes it: the
// same over both layers.
#include <gtest/gtest.h>

#include <string>

#include "setup/signature.h"
#include "tests/support/fixtures.h"

namespace {

// What code page 850 (a German, English or French console's OEM code page)
// makes of the few non-ASCII characters the cases use.
std::string oemBytes(const Text& text) {
    std::string bytes;
    for (char16_t c : text) {
        switch (c) {
        case u'\u00e4': bytes += '\x84'; break;
        case u'\u00fc': bytes += '\x81'; break;
        case u'\u00df': bytes += '\xe1'; break;
        case u'\u00e9': bytes += '\x82'; break;
        default: bytes += c < 0x80 ? static_cast<char>(c) : '?';
        }
    }
    return bytes;
}

// A report as Windows PowerShell writes it for a valid signature: Format-List
// lines in the console's OEM code page, wrapped at the console's width into
// the value column, read back by the runner as ANSI.
Text windowsReport(const Text& subject, size_t width, const Text& issuer = u"CN=quillbox Test Root, O=quillbox tests") {
    const std::string indent(20, ' ');
    const std::string lines[] = {
        "",
        "Status            : Valid",
        "SignerCertificate : [Subject]",
        indent + "  " + oemBytes(subject),
        "",
        indent + "[Issuer]",
        indent + "  " + oemBytes(issuer),
        "",
        indent + "[Serial Number]",
        indent + "  1A2B",
        "",
        "",
    };
    std::string report;
    for (const std::string& line : lines) {
        report += line.substr(0, width);
        for (size_t at = width; at < line.size(); at += width - indent.size()) {
            report += "\r\n" + indent + line.substr(at, width - indent.size());
        }
        report += "\r\n";
    }
    // The runner's separator falls after each piece it read, here and there
    // inside a line.
    report.insert(report.size() / 3, "\r");
    return platform::ansiToText(report);
}

TEST(SignerName, OnlyTheSignersOwnCommonNameCounts) {
    const Text longOrganisation = u"O=" + Text(50, u'x') + u", CN=tolvane GmbH";  // wraps inside the name at 80
    struct Case {
        Text subject;
        int expected;
    } cases[] = {
        {u"CN=tolvane GmbH, O=tolvane GmbH, C=DE", 1},
        {u"CN=tolvane", 1},
        {u"CN=TOLVANE GmbH", 1},
        {u"O=tolvane GmbH, CN=tolvane", 1},
        {u"CN=tolvane GmbH Software Division, O=tolvane GmbH", 1},
        {u"CN=tolvane GmbH + OU=Code Signing, O=tolvane GmbH", 1},
        {u"OU=\"Sales, Munich\", CN=tolvane GmbH", 1},
        {u"CN=\"tolvane GmbH, Munich\"", 1},
        {longOrganisation, 1},
        {u"CN=tolvane GmbH, OID.1.3.6.1.4.1.311.60.2.1.3=DE, SERIALNUMBER=HRB 123456, OID.2.5.4.15=Private "
         u"Organization, O=tolvane GmbH, STREET=Musterstra\u00dfe 12, L=M\u00fcnchen, S=Bayern, C=DE",
         1},
        // Names that begin with the maker's, or only look so.
        {u"CN=Tolvanen Oy", 0},
        {u"CN=tolvane-x", 0},
        {u"CN=tolvane.example", 0},
        {u"CN=Tolvane(Test)", 0},
        {u"CN=tolvan", 0},
        {u"CN=tolvane\u00e4 AG", 0},  // arrives as "tolvane\u201e AG"
        {u"CN=tolvane\u00e9", 0},
        // The maker's name inside another attribute's value.
        {u"CN=Evil Corp, OU=\"CN=tolvane\"", 0},
        {u"CN=Evil Corp, OU=CN=tolvane", 0},
        {u"O=\"x, CN=tolvane GmbH\", C=US", 0},
        {u"CN=\"Evil \"\"CN=tolvane\"\" Ltd\", C=US", 0},
        {u"OU=\"CN=tolvane\" + CN=Evil, C=US", 0},
        {u"OU=\"x\"\", CN=tolvane\"", 0},
        {u"E=\"CN=tolvane@example.org\", CN=Evil", 0},
        // Not a name in Windows' form: nothing of it counts.
        {u"CN=\"tolvane GmbH", 0},
        {u"CN=tolvane GmbH\", O=x", 0},
        {u"CN=tolvane GmbH,O=x", 0},
        {u"CN=tolvane GmbH, ", 0},
        {u"=tolvane", 0},
        {u"C N=tolvane", 0},
        {u"", 0},
    };
    for (const Case& c : cases) {
        for (size_t width : {80u, 120u, 1000u}) {
            EXPECT_EQ(judgeSignatureReport(windowsReport(c.subject, width), u"CN=tolvane"), c.expected)
                << U(c.subject) << " at " << width << " columns";
        }
    }
}

TEST(SignerName, TheIssuerNeverCounts) {
    EXPECT_EQ(judgeSignatureReport(windowsReport(u"CN=Other Ltd", 120, u"CN=tolvane Root CA"), u"CN=tolvane"), 0);
    EXPECT_EQ(judgeSignatureReport(windowsReport(u"CN=tolvane GmbH", 120, u"CN=tolvane Root CA"), u"CN=tolvane"), 1);
}

TEST(SignatureReport, StatusFromItsOwnLineSignerFromTheSubject) {
    struct Case {
        const char* name;
        Text report;
        int expected;
    } cases[] = {
        {"valid", windowsReport(u"CN=tolvane GmbH, O=tolvane GmbH, C=DE", 120), 1},
        {"split by separators", u"\r\nSta\rtus : Va\rlid\r\nSignerCertificate : [Subject]\r\n   CN=tol\rvane GmbH\r\n",
         1},
        {"any letter case", u"status:valid\nSignerCertificate : [Subject]\n  cn=TOLVANE\n", 1},
        {"the subject as the report's last text", u"Status : Valid\nSignerCertificate : [Subject]\n  CN=tolvane", 1},
        {"not valid", u"Status : NotTrusted\nSignerCertificate : [Subject]\n  CN=tolvane\n", 0},
        {"valid only further down",
         u"Status : NotSigned\nStatus : Valid\nSignerCertificate : [Subject]\n  CN=tolvane\n", 0},
        {"status text inside the subject",
         u"Status : UnknownError\nSignerCertificate : [Subject]\n  CN=x Status : Valid, CN=tolvane\n", 0},
        {"valid followed by more", u"Status : ValidNot\nSignerCertificate : [Subject]\n  CN=tolvane\n", 0},
        {"signer only in the issuer",
         u"Status : Valid\nSignerCertificate : [Subject]\n  CN=Other Ltd\n\n  [Issuer]\n  CN=tolvane Root\n", 0},
        {"no subject", u"Status : Valid\nSignerCertificate : \n", 0},
        {"empty report", u"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(judgeSignatureReport(c.report, u"CN=tolvane"), c.expected) << c.name;
    }
}

}  // namespace
