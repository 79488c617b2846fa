// Certificate names, read by OpenSSL.
#include <openssl/asn1.h>
#include <openssl/crypto.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include "platform/common.h"
#include "platform/platform.h"

namespace platform {

bool decodeX500Name(const std::string& der, std::vector<NameAttribute>& attributes) {
    attributes.clear();
    // One name in DER's own length forms and nothing more, as the Windows
    // layer takes it.
    std::vector<DerValue> values;
    if (!derNameValues(der, values)) return false;
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(der.data());
    X509_NAME* name = d2i_X509_NAME(nullptr, &cursor, static_cast<long>(der.size()));
    if (!name) return false;
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        NameAttribute attribute;
        char oid[128];
        // Dotted numbers only, never a short name.
        const int length = OBJ_obj2txt(oid, sizeof oid, X509_NAME_ENTRY_get_object(entry), 1);
        if (length > 0 && length < static_cast<int>(sizeof oid)) attribute.oid = oid;
        unsigned char* utf8 = nullptr;
        const int size = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entry));
        // The length counts every byte, a zero byte inside the value too.
        if (size >= 0) attribute.value = utf8ToText(std::string(reinterpret_cast<char*>(utf8), size));
        OPENSSL_free(utf8);
        attributes.push_back(attribute);
    }
    X509_NAME_free(name);
    return true;
}

}  // namespace platform
