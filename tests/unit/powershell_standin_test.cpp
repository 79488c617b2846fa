// The powershell.exe stand-in on its own: the lines it prints for real signed
// files, and the one command it reads by PowerShell's rules.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

extern char** environ;

namespace {

// Replaces only the first occurrence of from, and returns text unchanged when from is empty or
// absent; replaced(command(p), "-LiteralPath ", "") drops just the parameter name.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (!from.empty() && at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// kBefore + path + kAfter is the one command the program answers, with the path inside single
// quotes; kBefore.substr(11) drops the leading "-NoProfile " (11 characters) for the "with a
// profile" row.
const char* const kBefore = "-NoProfile -NonInteractive -Command $s = Get-AuthenticodeSignature -LiteralPath '";
const char* const kAfter =
    "'; 'quillbox-status: ' + $s.Status; if ($s.SignerCertificate) { 'quillbox-signer: ' + "
    "[Convert]::ToBase64String($s.SignerCertificate.SubjectName.RawData) }";

// exitCode stays -1 when the spawn fails or the child ends other than by exiting.
struct Outcome {
    std::string out;
    std::string err;
    int exitCode = -1;
};

class StandIn : public ::testing::Test {
protected:
    // Runs the program with each argument as its own argv entry and no shell, so the "split at
    // blanks" row reaches it as twenty separate words. Its stdout and stderr are written to files
    // that O_TRUNC empties on every run, then read back after waitpid.
    Outcome run(const std::vector<std::string>& arguments) {
        const std::string program = std::string(QUILLBOX_BINARY_DIR) + "/powershell.exe";
        const std::string out = folder / "out.txt", err = folder / "err.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // posix_spawn takes non-const char pointers; the strings behind them live in program and
        // arguments until the call returns.
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t child = 0;
        Outcome result;
        // Passes this process's environ, so the child sees the AUTHENTICODE_TRUST_FILE and PATH
        // values set by the fixture's guards.
        if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(child, &status, 0);
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        result.out = readFile(out);
        result.err = readFile(err);
        return result;
    }
    // Builds the full argument for a file path; the path is inserted as given, so a quote inside
    // it must already be doubled.
    std::string command(const std::string& path) { return kBefore + path + kAfter; }

    // The members are built in this order before each test and destroyed after it. trust names
    // trust.pem for every test unless a test clears it, and PATH is narrowed to the two system
    // folders.
    TempFolder folder{"standin"};
    EnvGuard trust{"AUTHENTICODE_TRUST_FILE", signingFixture("trust.pem").c_str()};
    EnvGuard searchPath{"PATH", "/usr/bin:/bin"};
};

// The text behind a marker line of the stand-in's output; "(none)" when
// there is no such line.
std::string afterMarker(const std::string& out, const std::string& marker) {
    // Only the first occurrence is looked at, and it counts only at the start of the output or
    // right after a '\n', so marker text inside another line's value is not taken. The value runs
    // to the next "\r\n", or to the end when there is none.
    const size_t at = out.find(marker);
    if (at == std::string::npos || (at > 0 && out[at - 1] != '\n')) return "(none)";
    const size_t from = at + marker.size();
    return out.substr(from, out.find("\r\n", from) - from);
}

std::string statusOf(const std::string& out) { return afterMarker(out, "quillbox-status: "); }

// The subject the signer line carries, in the RFC 2253 form (the last part
// first), non-ASCII characters as UTF-8; "" when there is no signer line.
std::string subjectOf(const std::string& out) {
    // A missing signer line yields "", matching the rows whose expected subject is empty.
    const std::string encoded = afterMarker(out, "quillbox-signer: ");
    if (encoded == "(none)") return "";
    std::string der(encoded.size(), '\0');
    // EVP_DecodeBlock always emits three bytes per four characters, padding included. Eight
    // characters ending in "==" give 6 bytes, and the count of '=' in the last two characters
    // trims that to 4.
    const int size =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&der[0]),
                        reinterpret_cast<const unsigned char*>(encoded.data()), static_cast<int>(encoded.size()));
    if (size < 0) return "(not Base64)";
    der.resize(static_cast<size_t>(size) - std::count(encoded.end() - 2, encoded.end(), '='));
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(der.data());
    // d2i_X509_NAME advances cursor past what it parsed; anything left over in the buffer is
    // treated as not a name.
    X509_NAME* name = d2i_X509_NAME(nullptr, &cursor, static_cast<long>(der.size()));
    if (!name || cursor != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) return "(not a name)";
    BIO* bio = BIO_new(BIO_s_mem());
    // RFC 2253 order without ASN1_STRFLGS_ESC_MSB, so bytes above 0x7F print as UTF-8 rather than
    // escapes, while a line feed still prints as \0A.
    X509_NAME_print_ex(bio, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    // The memory BIO's data is not NUL-terminated, so it is copied by length before BIO_free
    // releases it.
    const long length = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<size_t>(length));
    BIO_free(bio);
    X509_NAME_free(name);
    return text;
}

// Every signed or unsigned fixture must exit 0 with a status line. The subject must be the one its
// primary signer carries, including when another certificate in the file has the subject the
// caller looks for.
TEST_F(StandIn, ReportsThePrimarySignersCertificate) {
    const std::string maker = "CN=tolvane GmbH,O=tolvane GmbH,C=DE";
    const std::string other = "CN=Other Vendor Ltd,O=Other Vendor Ltd,C=GB";
    struct Case {
        const char* fixture;
        const char* status;
        std::string subject;
    } cases[] = {
        {"maker-signed.exe", "Valid", maker},
        {"other-signed.exe", "Valid", other},
        // The maker's certificate carried in another party's signature is
        // never taken for the signer, whatever its serial or its place.
        {"borrowed-zero.exe", "Valid", "CN=Other Vendor Ltd Code Signing Serial Zero,O=Other Vendor Ltd,C=GB"},
        {"borrowed-late.exe", "Valid", other},
        {"nested-maker-inside.exe", "Valid", other},
        {"nested-maker-outside.exe", "Valid", maker},
        {"maker-no-codesigning.exe", "NotTrusted", maker},
        {"untrusted-lookalike.exe", "NotTrusted", "CN=tolvane GmbH Status: Valid,O=Status : Valid"},
        {"tampered.exe", "HashMismatch", maker},
        // osslsigncode finds the signer by a looser comparison of names; a
        // signer information that names no certificate exactly has no signer.
        {"issuer-reencoded.exe", "UnknownError", ""},
        {"unsigned.exe", "NotSigned", ""},
        {"not-a-pe.exe", "NotSupportedFileFormat", ""},
        // The subject's own bytes, whatever characters its values hold.
        {"name-ou.exe", "Valid", "CN=Evil Corp,OU=CN=tolvane,C=US"},
        {"name-umlaut.exe", "Valid", "CN=tolvane\u00e4 AG,C=DE"},
        {"name-line-feed.exe", "Valid", "CN=tol\\0Avane,C=DE"},  // OpenSSL's escape of the line feed
    };
    for (const Case& c : cases) {
        const Outcome r = run({command(signingFixture(c.fixture))});
        EXPECT_EQ(r.exitCode, 0) << c.fixture;
        EXPECT_EQ(statusOf(r.out), c.status) << c.fixture;
        EXPECT_EQ(subjectOf(r.out), c.subject) << c.fixture;
        // Nothing but the two lines, each ended as a Windows console ends it.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), c.subject.empty() ? 1 : 2) << c.fixture;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\r'), c.subject.empty() ? 1 : 2) << c.fixture;
    }
}

// Without trust.pem the same file reports NotTrusted, so the Valid results elsewhere come from
// that file.
TEST_F(StandIn, WithoutATrustFileTheSystemStoreDecides) {
    EnvGuard noTrust("AUTHENTICODE_TRUST_FILE", nullptr);
    EXPECT_EQ(statusOf(run({command(signingFixture("maker-signed.exe"))}).out), "NotTrusted");
}

// The file on disk has an apostrophe and typographic quotes in its name. In the command each is
// doubled, which is how a single-quoted PowerShell string holds a quote; an undoubled one ends the
// path early.
TEST_F(StandIn, ReadsTheOneCommandByPowerShellsRules) {
    writeFile(folder / "it's \u2018new\u2019 setup.exe", readFile(signingFixture("maker-signed.exe")));
    writeFile(folder / "setup.exe", readFile(signingFixture("maker-signed.exe")));
    const std::string quoted = folder / "it''s \u2018\u2018new\u2019\u2019 setup.exe";
    const std::string plain = folder / "setup.exe";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool answered;
    } cases[] = {
        {"one argument", {command(plain)}, true},
        {"split at blanks, as the runner passes it",
         {"-NoProfile",
          "-NonInteractive",
          "-Command",
          "$s",
          "=",
          "Get-AuthenticodeSignature",
          "-LiteralPath",
          "'" + plain + "';",
          "'quillbox-status:",
          "'",
          "+",
          "$s.Status;",
          "if",
          "($s.SignerCertificate)",
          "{",
          "'quillbox-signer:",
          "'",
          "+",
          "[Convert]::ToBase64String($s.SignerCertificate.SubjectName.RawData)",
          "}"},
         true},
        {"doubled quotes of all kinds", {command(quoted)}, true},
        {"any letter case, typographic quotes, tabs",
         {" -noprofile\t-NONINTERACTIVE -command $S = get-authenticodesignature\t-literalpath \u2018" + plain +
          "\u2019; 'quillbox-status: ' + $s.status; IF ($s.SignerCertificate) { 'quillbox-signer: ' + "
          "[convert]::tobase64string($s.SignerCertificate.SubjectName.RawData) } "},
         true},
        {"with a profile", {std::string(kBefore).substr(11) + plain + kAfter}, false},
        {"no -LiteralPath", {replaced(command(plain), "-LiteralPath ", "")}, false},
        {"another parameter", {replaced(command(plain), "-LiteralPath", "-LiteralPathX")}, false},
        {"unquoted path", {replaced(command(plain), "'" + plain + "'", plain)}, false},
        {"unterminated path", {kBefore + plain}, false},
        {"a quote ends the path early", {command(folder / "it's new setup.exe")}, false},
        {"a second statement", {command(plain) + "; Remove-Item x"}, false},
        {"the report through Format-List",
         {"Get-AuthenticodeSignature -LiteralPath '" + plain + "' | Format-List -property Status, SignerCertificate"},
         false},
        {"another property", {replaced(command(plain), "SubjectName", "IssuerName")}, false},
        {"another command", {"-NoProfile -NonInteractive -Command Remove-Item -LiteralPath '" + plain + "'"}, false},
        {"nothing", {}, false},
    };
    // Answered commands exit 0 with status Valid. Every other command must exit 1, print nothing
    // to stdout and report ParserError on stderr.
    for (const Case& c : cases) {
        const Outcome r = run(c.arguments);
        if (c.answered) {
            EXPECT_EQ(r.exitCode, 0) << c.name;
            EXPECT_EQ(statusOf(r.out), "Valid") << c.name;
        } else {
            EXPECT_EQ(r.exitCode, 1) << c.name;
            EXPECT_EQ(r.out, "") << c.name;
            EXPECT_NE(r.err.find("ParserError"), std::string::npos) << c.name << ": " << r.err;
        }
    }
    // The Remove-Item rows ran nothing: the file they named is still there.
    EXPECT_TRUE(fileExists(plain));
}

TEST_F(StandIn, ABrokenCertificateTableIsNeverValid) {
    const std::string signed_ = readFile(signingFixture("maker-signed.exe"));
    // Writes value little-endian into four bytes at offset, so 0x11223344 becomes 44 33 22 11;
    // every other byte is copied unchanged.
    auto patched = [&](size_t offset, uint32_t value) {
        std::string bytes = signed_;
        for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
        return bytes;
    };
    // A 32-bit image: its PE header at 0x80, the security directory at 0x118.
    const uint32_t tableOffset = static_cast<unsigned char>(signed_[0x118]) | static_cast<unsigned char>(signed_[0x119])
                                                                                  << 8;
    const uint32_t tableSize = static_cast<unsigned char>(signed_[0x11C]) | static_cast<unsigned char>(signed_[0x11D])
                                                                                << 8;
    ASSERT_EQ(signed_.substr(0x80, 4), std::string("PE\0\0", 4));
    ASSERT_EQ(tableOffset + tableSize, signed_.size());
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut inside the table", signed_.substr(0, signed_.size() - 100)},
        {"header past the end", patched(0x3C, 0xFFFFFFF0u)},
        {"table past the end", patched(0x11C, 0xFFFFFFF0u)},
        {"entry longer than the table", patched(tableOffset, tableSize + 8)},
        {"entry without content", patched(tableOffset, 8)},
        {"another entry type", patched(tableOffset + 4, 0x00010200u)},
        {"no signature inside", patched(tableOffset + 8, 0)},
    };
    // Each damaged copy must still exit 0 and print a status line, but never Valid; 0x3C is the PE
    // header offset and tableOffset holds the first entry's length field.
    for (const Case& c : cases) {
        writeFile(folder / "broken.exe", c.bytes);
        const Outcome r = run({command(folder / "broken.exe")});
        EXPECT_EQ(r.exitCode, 0) << c.name;
        const std::string status = statusOf(r.out);
        EXPECT_NE(status, "Valid") << c.name;
        EXPECT_NE(status, "(none)") << c.name;
    }
}

// A missing file and a folder both exit 1 with an empty status value and a "Cannot find path"
// error; afterMarker would read that value as "".
TEST_F(StandIn, AMissingFileIsAnErrorAndNoStatus) {
    for (const std::string& path : {folder / "missing.exe", folder.path()}) {
        const Outcome r = run({command(path)});
        EXPECT_EQ(r.exitCode, 1) << path;
        EXPECT_EQ(r.out, "quillbox-status: \r\n") << path;
        EXPECT_NE(r.err.find("Cannot find path"), std::string::npos) << path;
    }
}

}  // namespace
