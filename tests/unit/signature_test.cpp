// The signature check with the powershell.exe stand-in over real signed files.
#include <gtest/gtest.h>

#include "setup/signature.h"
#include "tests/support/fixtures.h"

namespace {

class Signature : public ::testing::Test {
protected:
    std::string copy(const std::string& fixture, const std::string& name) {
        writeFile(folder / name, readFile(signingFixture(fixture)));
        return folder / name;
    }
    TempFolder folder{"signature"};
    EnvGuard trust{"AUTHENTICODE_TRUST_FILE", signingFixture("trust.pem").c_str()};
    EnvGuard path{"PATH", (std::string(QUILLBOX_BINARY_DIR) + ":/usr/bin:/bin").c_str()};
};

TEST_F(Signature, SignedFilesAndTheirSigners) {
    struct Case {
        const char* fixture;
        const char* name;
        int expected;
    } cases[] = {
        {"maker-signed.exe", "setup.exe", 1},
        {"maker-suffix.exe", "setup.exe", 1},
        {"other-signed.exe", "setup.exe", 0},
        {"longer-name.exe", "setup.exe", 0},          // "CN=Tolvanen Oy": not the maker's name
        {"issuer-named.exe", "setup.exe", 0},         // "CN=tolvane" only in the issuer
        {"untrusted-lookalike.exe", "setup.exe", 0},  // "Status: Valid" in an untrusted subject
        {"unsigned.exe", "setup.exe", 0},
        {"tampered.exe", "setup.exe", 0},
        {"not-a-pe.exe", "setup.exe", 0},
        // Another party's signature that carries the maker's certificate too.
        {"borrowed-zero.exe", "setup.exe", 0},
        {"borrowed-late.exe", "setup.exe", 0},
        {"maker-no-codesigning.exe", "setup.exe", 0},
        {"nested-maker-inside.exe", "setup.exe", 0},  // only the primary signature counts
        {"nested-maker-outside.exe", "setup.exe", 1},
        {"issuer-reencoded.exe", "setup.exe", 0},  // names no certificate it carries
        // The maker's name in the subject, but not as the signer's own name.
        {"name-ou.exe", "setup.exe", 0},
        {"name-comma.exe", "setup.exe", 0},
        {"name-quotes.exe", "setup.exe", 0},
        {"name-multi.exe", "setup.exe", 0},
        {"name-umlaut.exe", "setup.exe", 0},
        {"name-macron.exe", "setup.exe", 0},
        {"name-fullwidth.exe", "setup.exe", 0},
        {"name-fullwidth-comma.exe", "setup.exe", 0},
        {"name-line-feed.exe", "setup.exe", 0},
        {"name-carriage-return.exe", "setup.exe", 0},
        {"name-ev.exe", "setup.exe", 1},  // a long subject
        {"maker-signed.exe", "it's setup.exe", 1},
        {"maker-signed.exe", "it\u2019s \u2018new\u2019 setup.exe", 1},
        {"maker-signed.exe", "a ' | Remove-Item x; '.exe", 1},
        {"unsigned.exe", "it's setup.exe", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(verifySignature(T(copy(c.fixture, c.name)), u"CN=tolvane"), c.expected)
            << c.fixture << " as " << c.name;
    }
}

TEST_F(Signature, TheCheckedFileIsTheOneNamed) {
    // A quote in the name must not end the path early, nor a bracket make it
    // a wildcard that finds the signed file beside it.
    copy("maker-signed.exe", "setup1.exe");
    EXPECT_EQ(verifySignature(T(copy("unsigned.exe", "setup[1].exe")), u"CN=tolvane"), 0);
    copy("maker-signed.exe", "ab.exe");
    EXPECT_EQ(verifySignature(T(copy("unsigned.exe", "a'b.exe")), u"CN=tolvane"), 0);
    copy("maker-signed.exe", "x y.exe");
    EXPECT_EQ(verifySignature(T(copy("unsigned.exe", "x  y.exe")), u"CN=tolvane"), 0);
    EXPECT_EQ(verifySignature(T(folder / "missing.exe"), u"CN=tolvane"), 0);
}

TEST_F(Signature, NoPowerShellOrASignerWithoutKeyFailsClosed) {
    const std::string file = copy("maker-signed.exe", "setup.exe");
    EXPECT_EQ(verifySignature(T(file), u"tolvane"), 0);
    EnvGuard noPowerShell("PATH", "/usr/bin:/bin");
    EXPECT_EQ(verifySignature(T(file), u"CN=tolvane"), 0);
}

TEST(SignatureCommand, QuotesAreDoubledAndThePathIsLiteral) {
    EXPECT_EQ(signatureCommand(u"C:\\T\\it's \u2018a\u2019\u201A\u201B[1].exe"),
              u"-NoProfile -NonInteractive -Command $s = Get-AuthenticodeSignature -LiteralPath 'C:\\T\\it''s "
              u"\u2018\u2018a\u2019\u2019\u201A\u201A\u201B\u201B[1].exe'; 'quillbox-status: ' + $s.Status; "
              u"if ($s.SignerCertificate) { 'quillbox-signer: ' + "
              u"[Convert]::ToBase64String($s.SignerCertificate.SubjectName.RawData) }");
    // The command line needs no escaping beyond the path's quotes.
    EXPECT_EQ(signatureCommand(u"C:\\x.exe").find(u'"'), Text::npos);
}

}  // namespace
