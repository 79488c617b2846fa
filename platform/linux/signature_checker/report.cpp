// The report as Windows PowerShell's Format-List writes it: the status, the
// signer certificate in Windows' string forms, wrapped at the console's width
// and in its code page.
#include <iconv.h>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/signature_checker/signature_checker.h"

namespace signature_checker {

namespace {

const std::string kIndent(20, ' ');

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

std::string reportText(const std::string& status, bool withSigner, const std::vector<std::string>& certificate) {
    std::vector<std::string> lines = {"", "Status            : " + status};
    if (withSigner) {
        lines.insert(lines.end(), certificate.begin(), certificate.end());
    } else {
        lines.insert(lines.end(), {"SignerCertificate : ", ""});
    }
    lines.insert(lines.end(), {"", ""});
    std::string report;
    for (size_t i = 0; i < lines.size(); ++i) report += (i ? "\r\n" : "") + wrapped(toOem(lines[i]));
    return report;
}

}  // namespace signature_checker
