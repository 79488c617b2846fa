// Certificate names, read by crypt32.
#include <windows.h>
#include <wincrypt.h>

#include "platform/common.h"
#include "platform/platform.h"

namespace platform {

bool decodeX500Name(const std::string& der, std::vector<NameAttribute>& attributes) {
    attributes.clear();
    // CryptDecodeObjectEx reads the first value and would let bytes after
    // it pass unseen.
    if (der.empty() || derValueLength(der) != der.size()) return false;
    CERT_NAME_INFO* name = nullptr;
    DWORD size = 0;
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_UNICODE_NAME, reinterpret_cast<const BYTE*>(der.data()),
                             static_cast<DWORD>(der.size()), CRYPT_DECODE_ALLOC_FLAG, nullptr, &name, &size)) {
        return false;
    }
    for (DWORD i = 0; i < name->cRDN; ++i) {
        const CERT_RDN& part = name->rgRDN[i];
        for (DWORD j = 0; j < part.cRDNAttr; ++j) {
            const CERT_RDN_ATTR& entry = part.rgRDNAttr[j];
            NameAttribute attribute;
            if (entry.pszObjId) attribute.oid = entry.pszObjId;
            // Text values arrive as UTF-16, their size in bytes, a zero
            // unit inside the value counted too; blobs are not text.
            const bool text = entry.dwValueType != CERT_RDN_ENCODED_BLOB && entry.dwValueType != CERT_RDN_OCTET_STRING;
            if (text && entry.Value.pbData) {
                attribute.value.assign(reinterpret_cast<const char16_t*>(entry.Value.pbData), entry.Value.cbData / 2);
            }
            attributes.push_back(attribute);
        }
    }
    LocalFree(name);
    return true;
}

}  // namespace platform
