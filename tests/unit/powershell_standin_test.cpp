// The powershell.exe stand-in on its own: the report it gives for real signed
// files, and the one command it reads by PowerShell's rules.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

extern char** environ;

namespace {

const char* const kPipeline = " | Format-List -property Status, SignerCertificate";

struct Outcome {
    std::string out;
    std::string err;
    int exitCode = -1;
};

class StandIn : public ::testing::Test {
protected:
    Outcome run(const std::vector<std::string>& arguments) {
        const std::string program = std::string(QUILLBOX_BINARY_DIR) + "/powershell.exe";
        const std::string out = folder / "out.txt", err = folder / "err.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t child = 0;
        Outcome result;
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
    std::string command(const std::string& path) {
        return "Get-AuthenticodeSignature -LiteralPath '" + path + "'" + kPipeline;
    }

    TempFolder folder{"standin"};
    EnvGuard trust{"AUTHENTICODE_TRUST_FILE", signingFixture("trust.pem").c_str()};
    EnvGuard searchPath{"PATH", "/usr/bin:/bin"};
};

std::vector<std::string> reportLines(const std::string& report) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = report.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(report.substr(start, end - start));
    }
    lines.push_back(report.substr(start));
    return lines;
}

std::string statusOf(const std::vector<std::string>& lines) {
    return lines.size() > 1 && lines[1].rfind("Status            : ", 0) == 0 ? lines[1].substr(20) : "(none)";
}

// The text under a section header, without its indent, its lines joined as
// the console wrapped them; empty when the report has no such section.
std::string section(const std::vector<std::string>& lines, const std::string& header) {
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].size() < header.size() ||
            lines[i].compare(lines[i].size() - header.size(), header.size(), header) != 0) {
            continue;
        }
        std::string text = lines[i + 1].substr(lines[i + 1].find_first_not_of(' '));
        for (size_t k = i + 2; k < lines.size() && lines[k].find_first_not_of(' ') != std::string::npos; ++k) {
            text += lines[k].substr(20);
        }
        return text;
    }
    return std::string();
}

TEST_F(StandIn, ReportsThePrimarySignersCertificate) {
    const std::string maker = "CN=tolvane GmbH, O=tolvane GmbH, C=DE";
    const std::string other = "CN=Other Vendor Ltd, O=Other Vendor Ltd, C=GB";
    struct Case {
        const char* fixture;
        const char* status;
        std::string subject;
    } cases[] = {
        {"maker-signed.exe", "Valid", maker},
        {"other-signed.exe", "Valid", other},
        // The maker's certificate carried in another party's signature is
        // never taken for the signer, whatever its serial or its place.
        {"borrowed-zero.exe", "Valid", "CN=Other Vendor Ltd Code Signing Serial Zero, O=Other Vendor Ltd, C=GB"},
        {"borrowed-late.exe", "Valid", other},
        {"nested-maker-inside.exe", "Valid", other},
        {"nested-maker-outside.exe", "Valid", maker},
        {"maker-no-codesigning.exe", "NotTrusted", maker},
        {"untrusted-lookalike.exe", "NotTrusted", "CN=tolvane GmbH Status: Valid, O=Status : Valid"},
        {"tampered.exe", "HashMismatch", maker},
        // osslsigncode finds the signer by a looser comparison of names; a
        // signer information that names no certificate exactly has no signer.
        {"issuer-reencoded.exe", "UnknownError", ""},
        {"unsigned.exe", "NotSigned", ""},
        {"not-a-pe.exe", "NotSupportedFileFormat", ""},
        // Names as Windows writes them: parts from the last to the first,
        // values with special characters quoted, quotes doubled, Windows'
        // key names, in the console's code page 850.
        {"name-ou.exe", "Valid", "CN=Evil Corp, OU=\"CN=tolvane\", C=US"},
        {"name-comma.exe", "Valid", "O=\"x, CN=tolvane GmbH\", C=US"},
        {"name-quotes.exe", "Valid", "CN=\"Evil \"\"CN=tolvane\"\" Ltd\", C=US"},
        // A part's attributes in the order its encoding sorts them.
        {"name-multi.exe", "Valid", "CN=Evil + OU=\"CN=tolvane\", C=US"},
        {"name-umlaut.exe", "Valid", "CN=tolvane\x84 AG, C=DE"},
        {"name-ev.exe", "Valid",
         "CN=tolvane GmbH, OID.1.3.6.1.4.1.311.60.2.1.3=DE, SERIALNUMBER=HRB 123456, OID.2.5.4.15=Private "
         "Organization, O=tolvane GmbH, STREET=Musterstra\xe1"
         "e 12, L=M\x81nchen, S=Bayern, C=DE"},
    };
    for (const Case& c : cases) {
        const Outcome r = run({command(signingFixture(c.fixture))});
        const std::vector<std::string> lines = reportLines(r.out);
        EXPECT_EQ(r.exitCode, 0) << c.fixture;
        EXPECT_EQ(statusOf(lines), c.status) << c.fixture;
        EXPECT_EQ(section(lines, "[Subject]"), c.subject) << c.fixture;
        if (c.subject.empty()) {
            EXPECT_NE(r.out.find("\r\nSignerCertificate : \r\n"), std::string::npos) << c.fixture;
        }
    }
}

TEST_F(StandIn, TheReportHasPowerShellsShape) {
    const std::vector<std::string> lines = reportLines(run({command(signingFixture("borrowed-zero.exe"))}).out);
    ASSERT_GE(lines.size(), 20u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[2], "SignerCertificate : [Subject]");
    EXPECT_EQ(section(lines, "[Issuer]"), "CN=quillbox Test Root, O=quillbox tests");
    EXPECT_EQ(section(lines, "[Serial Number]"), "00");
    EXPECT_EQ(section(lines, "[Thumbprint]").find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(section(lines, "[Thumbprint]").size(), 40u);
    for (const char* date : {"[Not Before]", "[Not After]"}) {
        EXPECT_TRUE(
            std::regex_match(section(lines, date), std::regex("[0-9]+/[0-9]+/[0-9]{4} [0-9]+:[0-9]{2}:[0-9]{2} [AP]M")))
            << section(lines, date);
    }
    EXPECT_EQ(lines.back(), "");
    EXPECT_EQ(lines[lines.size() - 2], "");
}

TEST_F(StandIn, WrapsLongLinesAtTheConsolesWidth) {
    const std::vector<std::string> lines = reportLines(run({command(signingFixture("name-ev.exe"))}).out);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[3].size(), 120u);
    EXPECT_EQ(lines[3].rfind(std::string(22, ' ') + "CN=tolvane GmbH, ", 0), 0u);
    EXPECT_EQ(lines[4].rfind(std::string(20, ' '), 0), 0u);
    EXPECT_NE(lines[4][20], ' ');
    EXPECT_EQ(lines[5], "");
    for (const std::string& line : lines) EXPECT_LE(line.size(), 120u);
}

TEST_F(StandIn, WithoutATrustFileTheSystemStoreDecides) {
    EnvGuard noTrust("AUTHENTICODE_TRUST_FILE", nullptr);
    EXPECT_EQ(statusOf(reportLines(run({command(signingFixture("maker-signed.exe"))}).out)), "NotTrusted");
}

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
         {"Get-AuthenticodeSignature", "-LiteralPath", "'" + plain + "'", "|", "Format-List", "-property", "Status,",
          "SignerCertificate"},
         true},
        {"doubled quotes of all kinds", {command(quoted)}, true},
        {"any letter case, typographic quotes, tabs",
         {" get-authenticodesignature\t-literalpath \u2018" + plain +
          "\u2019|format-list -PROPERTY status ,signercertificate "},
         true},
        {"no -LiteralPath", {"Get-AuthenticodeSignature '" + plain + "'" + kPipeline}, false},
        {"another parameter", {"Get-AuthenticodeSignature -LiteralPathX '" + plain + "'" + kPipeline}, false},
        {"unquoted path", {"Get-AuthenticodeSignature -LiteralPath " + plain + kPipeline}, false},
        {"unterminated path", {"Get-AuthenticodeSignature -LiteralPath '" + plain + kPipeline}, false},
        {"a quote ends the path early", {command(folder / "it's new setup.exe")}, false},
        {"no pipeline", {"Get-AuthenticodeSignature -LiteralPath '" + plain + "'"}, false},
        {"a second statement", {command(plain) + "; Remove-Item x"}, false},
        {"other properties",
         {"Get-AuthenticodeSignature -LiteralPath '" + plain + "' | Format-List -property Status"},
         false},
        {"more properties", {command(plain) + ", Path"}, false},
        {"another command", {"Remove-Item -LiteralPath '" + plain + "'"}, false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.arguments);
        if (c.answered) {
            EXPECT_EQ(r.exitCode, 0) << c.name;
            EXPECT_EQ(statusOf(reportLines(r.out)), "Valid") << c.name;
        } else {
            EXPECT_EQ(r.exitCode, 1) << c.name;
            EXPECT_EQ(r.out, "") << c.name;
            EXPECT_NE(r.err.find("ParserError"), std::string::npos) << c.name << ": " << r.err;
        }
    }
    EXPECT_TRUE(fileExists(plain));
}

TEST_F(StandIn, ABrokenCertificateTableIsNeverValid) {
    const std::string signed_ = readFile(signingFixture("maker-signed.exe"));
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
    for (const Case& c : cases) {
        writeFile(folder / "broken.exe", c.bytes);
        const Outcome r = run({command(folder / "broken.exe")});
        EXPECT_EQ(r.exitCode, 0) << c.name;
        const std::string status = statusOf(reportLines(r.out));
        EXPECT_NE(status, "Valid") << c.name;
        EXPECT_NE(status, "(none)") << c.name;
    }
}

TEST_F(StandIn, AMissingFileIsAnErrorWithoutReport) {
    for (const std::string& path : {folder / "missing.exe", folder.path()}) {
        const Outcome r = run({command(path)});
        EXPECT_EQ(r.exitCode, 1) << path;
        EXPECT_EQ(r.out, "") << path;
        EXPECT_NE(r.err.find("Cannot find path"), std::string::npos) << path;
    }
}

}  // namespace
