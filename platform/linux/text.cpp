// Code-page conversions with the results the Windows converters give.
#include "platform/platform.h"

namespace platform {

namespace {

// Windows-1252 positions 0x80..0x9F. The five unassigned bytes map to the C1
// control of the same value, as MultiByteToWideChar does.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Writes one UTF-16 unit below U+10000, otherwise a surrogate pair. U+1F600 minus 0x10000 is
// 0xF600, giving high unit 0xD800+0x3D=0xD83D and low unit 0xDC00+0x200=0xDE00.
void appendCodePoint(Text& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

}  // namespace

// ASCII bytes pass through. A lead byte fixes the sequence length and the allowed range of the
// second byte; every later byte must lie in 0x80..0xBF.
Text utf8ToText(const std::string& bytes) {
    Text out;
    out.reserve(bytes.size());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        int length = 0;
        char32_t c = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        // Continuation bytes, the overlong leads C0 and C1, and F5..FF get no length and become
        // one U+FFFD each.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            c = b & 0x0F;
            // A second byte of at least A0 after E0, or 90 after F0, rejects overlong forms. At
            // most 8F after F4 keeps the result at or below U+10FFFF.
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            c = b & 0x07;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        }
        if (length == 0) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // A maximal valid prefix of a sequence becomes one U+FFFD.
        size_t j = 1;
        bool ok = true;
        for (; j < static_cast<size_t>(length); ++j) {
            // A sequence cut off by the end of the input fails like a bad byte.
            if (i + j >= n) {
                ok = false;
                break;
            }
            const unsigned char t = static_cast<unsigned char>(bytes[i + j]);
            const unsigned char tlo = j == 1 ? lo : 0x80, thi = j == 1 ? hi : 0xBF;
            if (t < tlo || t > thi) {
                ok = false;
                break;
            }
            // Each continuation byte adds its low six bits.
            c = (c << 6) | (t & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Skips only the lead and the bytes that fitted, so the offending byte is read again.
            // E2 82 41 gives one U+FFFD, then "A".
            i += j;
            continue;
        }
        appendCodePoint(out, c);
        i += length;
    }
    return out;
}

// A high surrogate followed by a low one is combined: D83D DE00 gives 0x10000 + (0x3D << 10) +
// 0x200 = 0x1F600, written as F0 9F 98 80.
std::string textToUtf8(const Text& text) {
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A lone surrogate of either kind is written as U+FFFD, the bytes EF BF BD.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

Text ansiToText(const std::string& bytes) {
    Text out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        // Only 0x80..0x9F need the table; every other byte is the code point of the same value, so
        // 0x80 gives U+20AC and 0xE9 gives U+00E9.
        out.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b));
    }
    return out;
}

// Characters below 0x80 and in A0..FF are written directly. Others are searched in the table, so
// U+20AC gives 0x80 and the C1 controls 81, 8D, 8F, 90 and 9D map back to themselves. U+0080 and
// any other character not in the table gives "?".
std::string textToAnsi(const Text& text) {
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        char mapped = '?';
        for (int k = 0; k < 32; ++k) {
            if (kCp1252High[k] == c) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        }
        // A surrogate pair is one character and becomes one "?".
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
        out.push_back(mapped);
    }
    return out;
}

}  // namespace platform
