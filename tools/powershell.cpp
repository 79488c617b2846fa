// A stand-in for powershell.exe on Linux that answers exactly one command:
//
//   Get-AuthenticodeSignature -LiteralPath '<path>' | Format-List -property Status, SignerCertificate
//
// with a report of the shape Windows PowerShell prints. osslsigncode checks
// the primary signature against the trust file named by
// AUTHENTICODE_TRUST_FILE, or the system trust store, without fetching a
// revocation list. The signer certificate is read from the signature itself:
// the one whose issuer and serial number the signer information names, as
// Windows picks it. Any other command is a parse error on standard error and
// no status.
#include <fcntl.h>
#include <iconv.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace {

const char* const kSystemTrust = "/etc/ssl/certs/ca-certificates.crt";
const std::string kIndent(20, ' ');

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

// The path of the one pipeline we answer, or a parse error.
std::string parseCommand(const std::string& command) {
    size_t i = skipSpaces(command, 0);
    if (!takeWord(command, i, "Get-AuthenticodeSignature") || !takeSpaces(command, i) ||
        !takeWord(command, i, "-LiteralPath") || !takeSpaces(command, i)) {
        parseError(command, "The command is not supported here.");
    }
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
    const std::string tail = command.substr(i);
    size_t t = skipSpaces(tail, 0);
    bool ok = t < tail.size() && tail[t] == '|';
    if (ok) {
        t = skipSpaces(tail, t + 1);
        ok = takeWord(tail, t, "Format-List") && takeSpaces(tail, t) && takeWord(tail, t, "-property") &&
             takeSpaces(tail, t) && takeWord(tail, t, "Status");
    }
    if (ok) {
        t = skipSpaces(tail, t);
        ok = t < tail.size() && tail[t] == ',';
    }
    if (ok) {
        t = skipSpaces(tail, t + 1);
        ok = takeWord(tail, t, "SignerCertificate") && skipSpaces(tail, t) == tail.size();
    }
    if (!ok) parseError(command, "Unexpected token '" + excerpt(tail, 40) + "' in expression or statement.");
    return path;
}

// ---- The verdict: one osslsigncode run ------------------------------------

// A program started with its standard output and error going into one pipe.
struct Child {
    pid_t pid = -1;
    int output = -1;
};

// Starts the program without a shell; pid -1 when it could not be started.
Child start(const std::vector<std::string>& args) {
    Child child;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const int started = posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (started != 0) {
        close(pipeFds[0]);
        child.pid = -1;
        return child;
    }
    child.output = pipeFds[0];
    return child;
}

// Everything the program writes, once it has ended; its exit code goes to
// exitCode (128 when it did not exit by itself).
std::string finish(const Child& child, int& exitCode) {
    std::string output;
    char buffer[16384];
    for (ssize_t n; (n = read(child.output, buffer, sizeof buffer)) != 0;) {
        if (n > 0) output.append(buffer, static_cast<size_t>(n));
        else if (errno != EINTR) break;
    }
    close(child.output);
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return output;
}

bool contains(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

// Checks the primary signature only, as Windows does; nested ones do not
// count.
Child startVerifying(const std::string& path, const std::string& trust) {
    return start({"osslsigncode", "verify", "-CAfile", trust, "-ignore-cdp", "-index", "0", "-in", path});
}

// PowerShell's status names for what osslsigncode reports.
std::string signatureStatus(const Child& verifier) {
    if (verifier.pid < 0) return "UnknownError";
    int exitCode = 1;
    const std::string out = finish(verifier, exitCode);
    if (contains(out, "No signature found")) return "NotSigned";
    if (contains(out, "unsupported input file type") || contains(out, "Initialization error")) {
        return "NotSupportedFileFormat";
    }
    if (contains(out, "MISMATCH")) return "HashMismatch";
    if (exitCode == 0 && contains(out, "Signature verification: ok") && contains(out, "Succeeded")) return "Valid";
    std::string lower = out;
    for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (contains(out, "PKCS7_verify error") || contains(lower, "certificate")) return "NotTrusted";
    return "UnknownError";
}

// ---- The signer, from the signature itself --------------------------------

uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool readAt(int fd, uint64_t offset, unsigned char* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The DER bytes of the primary signature: the PKCS#7 SignedData in the first
// WIN_CERTIFICATE of the PE file's certificate table (the security data
// directory, whose address is a file offset). Empty when there is none.
std::vector<unsigned char> primarySignature(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::vector<unsigned char>();
    struct stat info;
    unsigned char dos[64], pe[24], optional[240], entry[8];
    bool ok = fstat(fd, &info) == 0 && readAt(fd, 0, dos, sizeof dos) && dos[0] == 'M' && dos[1] == 'Z';
    const uint64_t header = ok ? le32(dos + 0x3C) : 0;
    ok = ok && readAt(fd, header, pe, sizeof pe) && memcmp(pe, "PE\0\0", 4) == 0;
    const size_t optionalSize = ok ? le16(pe + 20) : 0;
    ok = ok && optionalSize >= 2 && readAt(fd, header + 24, optional, std::min(optionalSize, sizeof optional));
    size_t countAt = 0, directoriesAt = 0;
    if (ok && le16(optional) == 0x10B) countAt = 92, directoriesAt = 96;       // PE32
    else if (ok && le16(optional) == 0x20B) countAt = 108, directoriesAt = 112;  // PE32+
    const size_t securityAt = directoriesAt + 4 * 8;
    ok = ok && directoriesAt > 0 && optionalSize >= securityAt + 8 && le32(optional + countAt) > 4;
    const uint64_t tableOffset = ok ? le32(optional + securityAt) : 0;
    const uint64_t tableSize = ok ? le32(optional + securityAt + 4) : 0;
    ok = ok && tableSize >= sizeof entry && tableOffset + tableSize <= static_cast<uint64_t>(info.st_size) &&
         readAt(fd, tableOffset, entry, sizeof entry);
    // WIN_CERTIFICATE: length, revision 2.0, type PKCS_SIGNED_DATA.
    const uint32_t length = ok ? le32(entry) : 0;
    ok = ok && length > sizeof entry && length <= tableSize && le16(entry + 4) == 0x0200 && le16(entry + 6) == 0x0002;
    std::vector<unsigned char> signature;
    if (ok) {
        signature.resize(length - sizeof entry);
        if (!readAt(fd, tableOffset + sizeof entry, signature.data(), signature.size())) signature.clear();
    }
    close(fd);
    return signature;
}

std::string derOf(const X509_NAME* name) {
    unsigned char* der = nullptr;
    const int size = i2d_X509_NAME(name, &der);
    if (size <= 0) return std::string();
    std::string bytes(reinterpret_cast<char*>(der), static_cast<size_t>(size));
    OPENSSL_free(der);
    return bytes;
}

// The certificate the signature's one signer information names by issuer and
// serial number, both compared exactly; null when the signature does not
// carry it. Any other certificate the signature holds is never taken for the
// signer, whatever its serial or its place.
X509* signerCertificate(PKCS7* signature) {
    if (!signature || !PKCS7_type_is_signed(signature)) return nullptr;
    STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(signature);
    STACK_OF(X509)* certificates = signature->d.sign->cert;
    if (!signers || sk_PKCS7_SIGNER_INFO_num(signers) != 1 || !certificates) return nullptr;
    const PKCS7_ISSUER_AND_SERIAL* named = sk_PKCS7_SIGNER_INFO_value(signers, 0)->issuer_and_serial;
    if (!named || !named->issuer || !named->serial) return nullptr;
    const std::string issuer = derOf(named->issuer);
    X509* found = nullptr;
    for (int i = 0; i < sk_X509_num(certificates); ++i) {
        X509* candidate = sk_X509_value(certificates, i);
        if (ASN1_INTEGER_cmp(X509_get0_serialNumber(candidate), named->serial) != 0) continue;
        if (derOf(X509_get_issuer_name(candidate)) != issuer) continue;
        if (found) return nullptr;  // two certificates claim the signer's place
        found = candidate;
    }
    // The certificate osslsigncode verified the signature with is found by
    // OpenSSL's own lookup; a report about any other would not be about the
    // signature that was checked.
    if (found && PKCS7_cert_from_signer_info(signature, sk_PKCS7_SIGNER_INFO_value(signers, 0)) != found) {
        return nullptr;
    }
    return found;
}

// ---- The report ------------------------------------------------------------

std::string fromBio(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    std::string text(data ? data : "", size > 0 ? static_cast<size_t>(size) : 0);
    BIO_free(bio);
    return text;
}

// Windows' key names for the attributes it knows; the rest by number.
std::string keyName(const ASN1_OBJECT* object) {
    switch (OBJ_obj2nid(object)) {
        case NID_commonName: return "CN";
        case NID_organizationName: return "O";
        case NID_organizationalUnitName: return "OU";
        case NID_localityName: return "L";
        case NID_stateOrProvinceName: return "S";
        case NID_countryName: return "C";
        case NID_pkcs9_emailAddress: return "E";
        case NID_streetAddress: return "STREET";
        case NID_serialNumber: return "SERIALNUMBER";
        default: break;
    }
    char number[128] = "";
    OBJ_obj2txt(number, sizeof number, object, 1);
    return std::string("OID.") + number;
}

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A value as Windows writes it: in double quotes, a quote inside doubled,
// when it holds a separator or another special character, or white space at
// either end.
std::string valueText(const ASN1_STRING* data) {
    unsigned char* utf8 = nullptr;
    const int size = ASN1_STRING_to_UTF8(&utf8, data);
    const std::string value = size > 0 ? std::string(reinterpret_cast<char*>(utf8), static_cast<size_t>(size)) : "";
    OPENSSL_free(utf8);
    const bool quoted = value.find_first_of(",+=\"<>#;\r\n") != std::string::npos ||
                        (!value.empty() && (isWhite(value.front()) || isWhite(value.back())));
    if (!quoted) return value;
    std::string text = "\"";
    for (char c : value) text += c == '"' ? std::string("\"\"") : std::string(1, c);
    return text + "\"";
}

// A name in Windows' string form: its parts from the last to the first (so
// CN usually comes first), separated by ", ", the attributes of one part by
// " + " in the order the part holds them.
std::string nameText(const X509_NAME* name) {
    std::vector<std::vector<std::string>> parts;
    int part = -1;
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        if (parts.empty() || X509_NAME_ENTRY_set(entry) != part) parts.emplace_back();
        part = X509_NAME_ENTRY_set(entry);
        parts.back().push_back(keyName(X509_NAME_ENTRY_get_object(entry)) + "=" +
                               valueText(X509_NAME_ENTRY_get_data(entry)));
    }
    std::string text;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        for (size_t k = 0; k < it->size(); ++k) text += (k ? " + " : text.empty() ? "" : ", ") + (*it)[k];
    }
    return text;
}

std::string serialText(const ASN1_INTEGER* serial) {
    BIO* bio = BIO_new(BIO_s_mem());
    i2a_ASN1_INTEGER(bio, serial);
    return fromBio(bio);
}

// As Windows shows a date in the en-US culture: 3/7/2026 1:05:09 PM.
std::string dateText(const ASN1_TIME* time) {
    struct tm moment = {};
    if (!ASN1_TIME_to_tm(time, &moment)) return std::string();
    char text[64];
    const int hour = moment.tm_hour % 12 == 0 ? 12 : moment.tm_hour % 12;
    snprintf(text, sizeof text, "%d/%d/%d %d:%02d:%02d %s", moment.tm_mon + 1, moment.tm_mday, moment.tm_year + 1900,
             hour, moment.tm_min, moment.tm_sec, moment.tm_hour < 12 ? "AM" : "PM");
    return text;
}

std::string thumbprint(const X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!X509_digest(certificate, EVP_sha1(), digest, &size)) return std::string();
    std::string text;
    char hex[3];
    for (unsigned int i = 0; i < size; ++i) {
        snprintf(hex, sizeof hex, "%02X", digest[i]);
        text += hex;
    }
    return text;
}

std::vector<std::string> certificateLines(const X509* certificate) {
    const std::pair<const char*, std::string> sections[] = {
        {"Subject", nameText(X509_get_subject_name(certificate))},
        {"Issuer", nameText(X509_get_issuer_name(certificate))},
        {"Serial Number", serialText(X509_get0_serialNumber(certificate))},
        {"Not Before", dateText(X509_get0_notBefore(certificate))},
        {"Not After", dateText(X509_get0_notAfter(certificate))},
        {"Thumbprint", thumbprint(certificate)},
    };
    std::vector<std::string> lines;
    bool first = true;
    for (const auto& section : sections) {
        lines.push_back((first ? "SignerCertificate : " : kIndent) + "[" + section.first + "]");
        lines.push_back(kIndent + "  " + section.second);
        lines.push_back("");
        first = false;
    }
    return lines;
}

bool isFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// PowerShell writes redirected output in the console's OEM code page: 850 on
// a German, English or French Windows. What it lacks becomes "?".
std::string toOem(const std::string& utf8) {
    iconv_t converter = iconv_open("CP850", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return utf8;
    std::string oem;
    char* in = const_cast<char*>(utf8.data());
    size_t left = utf8.size();
    while (left > 0) {
        char buffer[1024];
        char* out = buffer;
        size_t room = sizeof buffer;
        const size_t result = iconv(converter, &in, &left, &out, &room);
        oem.append(buffer, static_cast<size_t>(out - buffer));
        if (result != static_cast<size_t>(-1) || errno == E2BIG) continue;
        if (errno != EILSEQ) break;
        oem += '?';
        do {
            ++in;
            --left;
        } while (left > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
    }
    iconv_close(converter);
    return oem;
}

// Format-List wraps a line longer than the console at the console's width and
// goes on in the value column of the next line. Windows' console is 120
// columns wide unless its user changed it.
std::string wrapped(const std::string& line) {
    const size_t width = 120;
    std::string text = line.substr(0, width);
    for (size_t at = width; at < line.size(); at += width - kIndent.size()) {
        text += "\r\n" + kIndent + line.substr(at, width - kIndent.size());
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::string command;
    for (int i = 1; i < argc; ++i) command += (i > 1 ? " " : "") + std::string(argv[i]);
    const std::string path = parseCommand(command);
    const char* trustFile = getenv("AUTHENTICODE_TRUST_FILE");
    const std::string trust = trustFile && *trustFile ? trustFile : kSystemTrust;
    if (!isFile(path)) {
        fprintf(stderr, "Get-AuthenticodeSignature : Cannot find path '%s' because it does not exist.\n", path.c_str());
        return 1;
    }
    // osslsigncode's check runs while we read the signer ourselves.
    const Child verifier = startVerifying(path, trust);
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    const std::vector<unsigned char> der = primarySignature(path);
    const unsigned char* cursor = der.data();
    PKCS7* signature = der.empty() ? nullptr : d2i_PKCS7(nullptr, &cursor, static_cast<long>(der.size()));
    const X509* signer = signerCertificate(signature);
    const std::vector<std::string> certificate = signer ? certificateLines(signer) : std::vector<std::string>();
    PKCS7_free(signature);
    std::string status = signatureStatus(verifier);
    // Without the certificate the signer information names, nothing can say
    // who signed: never valid.
    if (!signer && status == "Valid") status = "UnknownError";
    std::vector<std::string> lines = {"", "Status            : " + status};
    if (signer && status != "NotSigned") {
        lines.insert(lines.end(), certificate.begin(), certificate.end());
    } else {
        lines.insert(lines.end(), {"SignerCertificate : ", ""});
    }
    lines.insert(lines.end(), {"", ""});
    std::string report;
    for (size_t i = 0; i < lines.size(); ++i) report += (i ? "\r\n" : "") + wrapped(toOem(lines[i]));
    fwrite(report.data(), 1, report.size(), stdout);
    return 0;
}
