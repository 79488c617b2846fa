#include "platform/common.h"

namespace platform {

namespace {

// The length of the DER value at the start of der, its header included; 0
// when the header is malformed, not in DER's definite form, or promises
// more bytes than der holds.
size_t derValueLength(const std::string& der) {
    if (der.size() < 2) return 0;
    const unsigned char first = static_cast<unsigned char>(der[1]);
    if (first < 0x80) return der.size() - 2 < first ? 0 : first + size_t{2};
    // The long form: 1 to 4 length bytes, the first of them not zero.
    const size_t count = first & 0x7F;
    if (count == 0 || count > 4 || der.size() < 2 + count || der[2] == 0) return 0;
    size_t length = 0;
    for (size_t i = 0; i < count; ++i) length = (length << 8) | static_cast<unsigned char>(der[2 + i]);
    if (length < 0x80) return 0;  // DER would have used the short form
    return der.size() - 2 - count < length ? 0 : 2 + count + length;
}

// The DER value at at: its tag and content; moves at past it.
bool readDerValue(const std::string& der, size_t& at, unsigned char tag, std::string& content) {
    const std::string rest = der.substr(at);
    const size_t length = derValueLength(rest);
    if (length == 0 || static_cast<unsigned char>(rest[0]) != tag) return false;
    const size_t header = static_cast<unsigned char>(rest[1]) < 0x80 ? 2 : 2 + (rest[1] & 0x7F);
    content = rest.substr(header, length - header);
    at += length;
    return true;
}

}  // namespace

bool derNameValues(const std::string& der, std::vector<DerValue>& values) {
    values.clear();
    size_t at = 0;
    std::string parts;
    if (!readDerValue(der, at, 0x30, parts) || at != der.size()) return false;
    for (size_t p = 0; p < parts.size();) {
        std::string part;
        if (!readDerValue(parts, p, 0x31, part)) return false;
        for (size_t a = 0; a < part.size();) {
            std::string attribute, oid;
            if (!readDerValue(part, a, 0x30, attribute)) return false;
            size_t v = 0;
            if (!readDerValue(attribute, v, 0x06, oid) || v >= attribute.size()) return false;
            DerValue value;
            value.tag = static_cast<unsigned char>(attribute[v]);
            if (!readDerValue(attribute, v, value.tag, value.content) || v != attribute.size()) return false;
            values.push_back(value);
        }
    }
    return true;
}

}  // namespace platform
