/*
 * Maps a Windows locale identifier to a two-letter code through a 90-slot table indexed by its low
 * byte, treats low byte 4 by the full identifier, and narrows the result to SupportedLanguages
 * with English as the fallback.
 */
#include "base/language.h"

#include <cctype>

#include "base/values.h"
#include "platform/text_rules.h"

namespace {

// Indexed by the low eight bits of a locale identifier, from 1. The codes
// stand as the table always had them ("jp", "in", "ma", "mo", "sy").
const char16_t* const kLanguageCodes[90] = {
    u"ar", u"bg", u"ca", u"zh", u"cs", u"da", u"de", u"el", u"en", u"es", u"fi", u"fr", u"he", u"hu", u"is",
    u"it", u"jp", u"ko", u"nl", u"no", u"pl", u"pt", u"en", u"ro", u"ru", u"en", u"sk", u"sq", u"sv", u"th",
    u"tr", u"ur", u"in", u"uk", u"be", u"sl", u"et", u"lv", u"lt", u"en", u"fa", u"vi", u"hy", u"az", u"eu",
    u"en", u"mk", u"en", u"en", u"en", u"en", u"en", u"en", u"af", u"ka", u"fo", u"hi", u"en", u"en", u"en",
    u"en", u"ms", u"kk", u"ky", u"sw", u"en", u"uz", u"tt", u"en", u"pa", u"gu", u"en", u"ta", u"te", u"ka",
    u"en", u"en", u"ma", u"sa", u"mo", u"en", u"en", u"en", u"en", u"en", u"gl", u"kn", u"en", u"en", u"sy",
};

// Slot 0 stays empty so that the low byte indexes the table directly. A non-empty slot 1 marks the
// table as filled, so the copy runs once after each setProcessValues.
void fillLanguageTable() {
    if (LanguageTable.size() != 91) LanguageTable.assign(91, Text());
    if (!LanguageTable[1].empty()) return;
    for (int i = 1; i <= 90; ++i) LanguageTable[i] = kLanguageCodes[i - 1];
}

}  // namespace

Text languageCodeForLocale(unsigned localeId) {
    fillLanguageTable();
    const unsigned index = localeId & 0xFF;
    // For example, 0x0804 gives "cn", while 0x0404 gives "en".
    if (index == 4) {
        const bool traditional = localeId == 0x0404 || localeId == 0x0C04 || localeId == 0x1404;
        return traditional ? u"en" : u"cn";
    }
    // For example, 0x0407 has low byte 7 and gives "de"; a low byte of 0 or above 90 gives "en".
    if (index < 1 || index > 90) return u"en";
    return LanguageTable[index];
}

Text systemLanguageCode() { return languageCodeForLocale(platform::threadLocale()); }

Text programLanguage() { return supportedLanguageOrEnglish(systemLanguageCode()); }

Text supportedLanguageOrEnglish(const Text& code) {
    // This is a substring search in "de en fr", as setProcessValues sets it, so the code must be
    // lower case; "cn" is not found and becomes "en".
    const Text supported = platform::lowerAscii(SupportedLanguages);
    return supported.find(code) == Text::npos ? Text(u"en") : code;
}
