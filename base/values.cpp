/*
 * Defines the process-wide values. setProcessValues stores the list address, empties the language
 * and the catalogue, and blanks the 91-slot language table.
 */
#include "base/values.h"

Text ActiveLanguage;
Text UpdateListUrl;
std::map<Text, CatalogueEntry> MessageCatalogue;
std::vector<Text> LanguageTable;
Text SupportedLanguages;

void setProcessValues(const Text& updateListUrl) {
    ActiveLanguage.clear();
    UpdateListUrl = updateListUrl;
    MessageCatalogue.clear();
    LanguageTable.assign(91, Text());
    SupportedLanguages = u"DE EN FR";
}
