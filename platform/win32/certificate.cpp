// Certificate names, read by crypt32.
#include <windows.h>
#include <wincrypt.h>

#include "platform/common.h"
#include "platform/platform.h"

namespace platform {

namespace {

// How many UTF-16 units the value's own bytes stand for.
size_t textUnits(const DerValue& value) {
    switch (value.tag) {
    case 0x0C: return utf8ToText(value.content).size();  // UTF8String
    case 0x1E: return value.content.size() / 2;          // BMPString
    case 0x1C: {                                         // UniversalString
        size_t units = 0;
        for (size_t i = 0; i + 3 < value.content.size(); i += 4) units += value.content[i + 1] != 0 ? 2 : 1;
        return units;
    }
    default: return value.content.size();  // a string of 8-bit characters
    }
}

}  // namespace

bool decodeX500Name(const std::string& der, std::vector<NameAttribute>& attributes) {
    attributes.clear();
    // CryptDecodeObjectEx reads the first value and would let bytes after
    // it pass unseen; the values' own lengths are read here too.
    std::vector<DerValue> values;
    if (!derNameValues(der, values)) return false;
    CERT_NAME_INFO* name = nullptr;
    DWORD size = 0;
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_UNICODE_NAME, reinterpret_cast<const BYTE*>(der.data()),
                             static_cast<DWORD>(der.size()), CRYPT_DECODE_ALLOC_FLAG, nullptr, &name, &size)) {
        return false;
    }
    bool whole = true;
    for (DWORD i = 0; whole && i < name->cRDN; ++i) {
        const CERT_RDN& part = name->rgRDN[i];
        for (DWORD j = 0; whole && j < part.cRDNAttr; ++j) {
            const CERT_RDN_ATTR& entry = part.rgRDNAttr[j];
            NameAttribute attribute;
            if (entry.pszObjId) attribute.oid = entry.pszObjId;
            // Text values arrive as UTF-16 with their size in bytes, a zero
            // unit inside the value counted too; blobs are not text.
            const bool text = entry.dwValueType != CERT_RDN_ENCODED_BLOB && entry.dwValueType != CERT_RDN_OCTET_STRING;
            if (text && entry.Value.pbData) {
                attribute.value.assign(reinterpret_cast<const char16_t*>(entry.Value.pbData), entry.Value.cbData / 2);
            }
            // Some crypt32 builds count the zero they append after a UTF-8
            // value; the value's own length decides, and anything more than
            // that one zero is not this name.
            const size_t units = attributes.size() < values.size() ? textUnits(values[attributes.size()]) : 0;
            if (text && attribute.value.size() == units + 1 && attribute.value.back() == u'\0') {
                attribute.value.pop_back();
            }
            whole = attributes.size() < values.size() && (!text || attribute.value.size() <= units);
            attributes.push_back(attribute);
        }
    }
    LocalFree(name);
    if (!whole || attributes.size() != values.size()) {
        attributes.clear();
        return false;
    }
    return true;
}

}  // namespace platform
