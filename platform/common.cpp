#include "platform/common.h"

namespace platform {

namespace {

DialogRect scaled(int x, int y, int width, int height, int dpiX, int dpiY) {
    return {mulDiv(x, dpiX, 96), mulDiv(y, dpiY, 96), mulDiv(width, dpiX, 96), mulDiv(height, dpiY, 96)};
}

}  // namespace

int mulDiv(int value, int numerator, int denominator) {
    if (denominator == 0) return -1;
    long long product = static_cast<long long>(value) * numerator;
    long long divisor = denominator;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    const long long half = divisor / 2;
    return static_cast<int>(product >= 0 ? (product + half) / divisor : -((-product + half) / divisor));
}

int inputDialogTextWidth(int width, int dpiX) { return mulDiv(width - 24, dpiX, 96); }

InputDialogLayout inputDialogLayout(int width, int measuredHeight, int dpiX, int dpiY) {
    if (dpiX <= 0) dpiX = 96;
    if (dpiY <= 0) dpiY = 96;
    if (measuredHeight < 0) measuredHeight = 0;
    InputDialogLayout layout;
    // Pixels back to units: divided by dpiY / 96, halves rounded upwards.
    const long long twice = 2LL * measuredHeight * 96;
    const int h = static_cast<int>((twice + dpiY) / (2LL * dpiY));
    const int w = width;
    layout.messageHeight = h;
    // Margins of 12, entry and buttons 24 high, buttons 70 wide: the message,
    // then a row for the entry and a row for the buttons, right-aligned.
    layout.innerWidth = mulDiv(w, dpiX, 96);
    layout.innerHeight = mulDiv(h + 96, dpiY, 96);
    layout.message = scaled(12, 12, w - 24, h, dpiX, dpiY);
    layout.edit = scaled(12, h + 24, w - 24, 24, dpiX, dpiY);
    layout.ok = scaled(w - 164, h + 60, 70, 24, dpiX, dpiY);
    layout.cancel = scaled(w - 82, h + 60, 70, 24, dpiX, dpiY);
    return layout;
}

BusyWindowLayout busyWindowLayout(int dpiX, int dpiY) {
    if (dpiX <= 0) dpiX = 96;
    if (dpiY <= 0) dpiY = 96;
    // Room for two lines of the message font above the progress.
    constexpr int w = 340, textHeight = 34, progressHeight = 16;
    BusyWindowLayout layout;
    layout.innerWidth = mulDiv(w, dpiX, 96);
    layout.innerHeight = mulDiv(12 + textHeight + 8 + progressHeight + 12 + 24 + 12, dpiY, 96);
    layout.text = scaled(12, 12, w - 24, textHeight, dpiX, dpiY);
    layout.progress = scaled(12, 12 + textHeight + 8, w - 24, progressHeight, dpiX, dpiY);
    layout.cancel = scaled(w - 82, 12 + textHeight + 8 + progressHeight + 12, 70, 24, dpiX, dpiY);
    return layout;
}

char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool startsWithCaseless(const Text& text, const Text& prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (asciiLower(text[i]) != asciiLower(prefix[i])) return false;
    }
    return true;
}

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

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

// CommandLineToArgvW's rules: the program name ends at the closing quote or
// the first blank, with no escapes; in the arguments 2n backslashes before a
// quote give n backslashes and toggle quoting, 2n+1 give n and a literal
// quote, and "" inside quotes is a literal quote.
std::vector<Text> splitCommandLine(const Text& line) {
    std::vector<Text> args;
    size_t i = 0;
    const size_t n = line.size();
    Text program;
    if (i < n && line[i] == u'"') {
        ++i;
        while (i < n && line[i] != u'"') program += line[i++];
        if (i < n) ++i;
    } else {
        while (i < n && !isBlank(line[i])) program += line[i++];
    }
    args.push_back(program);
    for (;;) {
        while (i < n && isBlank(line[i])) ++i;
        if (i >= n) break;
        Text arg;
        bool quoted = false;
        while (i < n && (quoted || !isBlank(line[i]))) {
            if (line[i] == u'\\') {
                size_t count = 0;
                while (i < n && line[i] == u'\\') {
                    ++count;
                    ++i;
                }
                if (i < n && line[i] == u'"') {
                    arg.append(count / 2, u'\\');
                    if (count % 2) {
                        arg += u'"';
                        ++i;
                    }
                } else {
                    arg.append(count, u'\\');
                }
            } else if (line[i] == u'"') {
                if (quoted && i + 1 < n && line[i + 1] == u'"') {
                    arg += u'"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += line[i++];
            }
        }
        args.push_back(arg);
    }
    return args;
}

bool wildcardMatch(const char16_t* pattern, const char16_t* name) {
    if (*pattern == 0) return *name == 0;
    if (*pattern == u'*') {
        for (const char16_t* p = name;; ++p) {
            if (wildcardMatch(pattern + 1, p)) return true;
            if (*p == 0) return false;
        }
    }
    if (*name == 0) return false;
    if (*pattern != u'?' && asciiLower(*pattern) != asciiLower(*name)) return false;
    return wildcardMatch(pattern + 1, name + 1);
}

namespace {

StartupRecorder gStartupRecorder = nullptr;

}  // namespace

void setStartupRecorder(StartupRecorder recorder) { gStartupRecorder = recorder; }

void markStartup(const char* step, const char* detail) {
    if (gStartupRecorder) gStartupRecorder(step, detail);
}

}  // namespace platform
