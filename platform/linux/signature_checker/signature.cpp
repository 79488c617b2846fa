// The signer certificate, read from the file's own signature: the PKCS#7
// SignedData in the PE certificate table, and in it the certificate the
// signer information names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/asn1.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/signature_checker/signature_checker.h"

namespace signature_checker {

namespace {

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

std::string derOf(const X509_NAME* name) {
    unsigned char* der = nullptr;
    const int size = i2d_X509_NAME(name, &der);
    if (size <= 0) return std::string();
    std::string bytes(reinterpret_cast<char*>(der), static_cast<size_t>(size));
    OPENSSL_free(der);
    return bytes;
}

}  // namespace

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
    if (ok && le16(optional) == 0x10B)
        countAt = 92, directoriesAt = 96;  // PE32
    else if (ok && le16(optional) == 0x20B)
        countAt = 108, directoriesAt = 112;  // PE32+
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

}  // namespace signature_checker
