// Every native text pinned as written: the catalogue in each language and
// the language table slot by slot. A changed character anywhere fails here.
#include <gtest/gtest.h>

#include <iterator>

#include "base/catalogue.h"
#include "base/language.h"
#include "base/text.h"
#include "base/values.h"
#include "tests/support/fixtures.h"
#include "tests/support/process_values.h"

namespace {

#define SUPPORT_ADDRESS u"support@tolvane.de"

struct ExpectedEntry {
    const char16_t* key;
    const char16_t* de;
    const char16_t* en;
    const char16_t* fr;
};

// As stored: "\\n" is the two characters backslash and n; the one carriage
// return stored as such is the break inside "errUpdateValid".
const ExpectedEntry kCatalogue[] = {
    {u"askProxy", u"Geben Sie den Proxy-Server ein", u"Enter proxy server", u"Entrez le serveur proxy"},
    {u"askProxyMsg",
     u"Geben Sie den Proxy-Server in folgendem Format ein (Werte durch Leerzeichen getrennt):\\n\\n"
     u"proxyServer:Port optionalerBenutzer optionalesPasswort\\n\\n"
     u"Unterstützte proxyServer-Protokolle:\\n"
     u"- http://       - HTTP-Proxy (Standard)\\n"
     u"- socks4://   - SOCKS4-Proxy\\n"
     u"- socks4a:// - SOCKS4-Proxy mit Domain-Namen-Unterstützung statt IP\\n"
     u"- socks5://   - SOCKS5-Proxy\\n"
     u"- socks5h:// - SOCKS5-Proxy und frage den Proxy zur DNS-Auflösung",
     u"Enter proxy server in the following format (values divided by space):\\n\\n"
     u"proxyServer:Port optionalUsername optionalPassword\\n\\n"
     u"Supported proxyServer protocols:\\n"
     u"- http://       - HTTP proxy (default)\\n"
     u"- socks4://   - SOCKS4 proxy\\n"
     u"- socks4a:// - SOCKS4 proxy with domain name support rather than IP address\\n"
     u"- socks5://   - SOCKS5 proxy\\n"
     u"- socks5h:// - SOCKS5 proxy and ask the proxy to do the hostname resolving",
     u"Entrez le serveur proxy dans le format suivant (valeurs séparées par des espaces) :\\n\\n"
     u"proxyServer:Port optionnelUtilisateur optionnelMotdePasse\\n\\n"
     u"Protocoles proxyServer pris en charge :\\n"
     u"- http://       - proxy HTTP (par défaut)\\n"
     u"- socks4://   - proxy SOCKS4\\n"
     u"- socks4a:// - proxy SOCKS4 avec prise en charge du nom de domaine au lieu de l'IP\\n"
     u"- socks5://   - proxy SOCKS5\\n"
     u"- socks5h:// - proxy SOCKS5 et demande au proxy de résoudre les DNS"},
    {u"errProxy", u"Ungültiger Server-Name oder es fehlt die Port-Angabe",
     u"Invalid server name or missing port number", u"Nom de serveur invalide ou port manquant"},
    {u"errDwnld",
     u"Download von [<url>] ist fehlgeschlagen!\\n\\n"
     u"Prüfen Sie ihre Firewall und das Antivirus-Programm! Bitten Sie Ihren IT-Administrator um Hilfe.",
     u"Download of [<url>] failed!\\n\\n"
     u"Check your firewall and antivirus! Ask your administrator for help.",
     u"Le téléchargement de [<url>] a échoué !\\n\\n"
     u"Vérifiez votre pare-feu et votre antivirus ! Demandez de l'aide à votre administrateur IT."},
    {u"errSig",
     u"Die Signatur der heruntergeladenen Datei ist nicht gültig.\\n"
     u"Bitte kontaktieren Sie uns unter " SUPPORT_ADDRESS u".",
     u"The signature of the downloaded file is invalid!\\n"
     u"Please contact us at " SUPPORT_ADDRESS u".",
     u"La signature du fichier téléchargé n'est pas valide.\\n"
     u"Veuillez nous contacter à l'adresse " SUPPORT_ADDRESS u"."},
    {u"errUpdateJson",
     u"Kann [<url>] nicht herunterladen oder öffnen.\\n"
     u"Prüfen Sie die Internetverbindung, Antivirus-Programm und Firewall.\\n"
     u"Bitten Sie Ihren IT-Administrator um Hilfe.\\n\\n"
     u"Möchten Sie den Proxy-Server-Dialog öffnen?",
     u"Unable to download or open [<url>].\\n"
     u"Check internet connectivity, antivirus and firewalls.\\n"
     u"Please ask your IT administrator for help.\\n\\n"
     u"Do you want me to open the proxy server dialog?",
     u"Impossible de télécharger ou d'ouvrir [<url>].\\n"
     u"Vérifiez la connexion Internet, l'antivirus et le pare-feu.\\n"
     u"Demandez de l'aide à votre administrateur IT.\\n\\n"
     u"Voulez-vous ouvrir la boîte de dialogue du serveur proxy ?"},
    {u"errUpdateValid",
     u"Keine gültige JSON-Datei! Vielleicht hat der Proxy-Server einen Fehler zurückgegeben?\\n"
     u"Die ersten paar empfangenen Zeichen waren: \"<extract>\"\r"
     u"Bitten Sie Ihren IT-Administrator um Hilfe.\\n\\n"
     u"Möchten Sie den Proxy-Server-Dialog öffnen?",
     u"No valid JSON file! Maybe the proxy server returned an error?\\n"
     u"The first few received characters were: \"<extract>\"\r"
     u"Please ask your IT administrator for help.\\n\\n"
     u"Do you want me to open the proxy server dialog?",
     u"Pas de fichier JSON valide ! Le serveur proxy a peut-être renvoyé une erreur ?\\n"
     u"Les premiers caractères reçus étaient : \"<extract>\"\r"
     u"Demandez de l'aide à votre administrateur IT.\\n\\n"
     u"Voulez-vous ouvrir la boîte de dialogue du serveur proxy ?"},
    {u"winHeader", u"quillbox Setup-Auswahl", u"quillbox setup selector", u"quillbox Sélection d'installation"},
    {u"needWebView",
     u"quillbox benötigt den Microsoft Edge WebView2 Runtime um zu funktionieren!\\n\\n"
     u"Ich kann ihn für Dich installieren. Okay?",
     u"quillbox requires Microsoft Edge WebView2 Runtime to work!\\n\\n"
     u"I can install it for you. Okay?",
     u"quillbox nécessite Microsoft Edge WebView2 Runtime pour fonctionner !\\n\\n"
     u"Je peux l'installer pour toi. D'accord ?"},
    {u"loadingList", u"Die Liste der Setups wird geladen...", u"Loading the list of setups...",
     u"Chargement de la liste des installations..."},
};

// Slot 0 stays empty; slots 1 to 90 by the low eight bits of a locale identifier.
const char16_t* const kLanguageTable[91] = {
    u"",   u"ar", u"bg", u"ca", u"zh", u"cs", u"da", u"de", u"el", u"en", u"es",  // 1 to 10
    u"fi", u"fr", u"he", u"hu", u"is", u"it", u"jp", u"ko", u"nl", u"no",         // 11 to 20
    u"pl", u"pt", u"en", u"ro", u"ru", u"en", u"sk", u"sq", u"sv", u"th",         // 21 to 30
    u"tr", u"ur", u"in", u"uk", u"be", u"sl", u"et", u"lv", u"lt", u"en",         // 31 to 40
    u"fa", u"vi", u"hy", u"az", u"eu", u"en", u"mk", u"en", u"en", u"en",         // 41 to 50
    u"en", u"en", u"en", u"af", u"ka", u"fo", u"hi", u"en", u"en", u"en",         // 51 to 60
    u"en", u"ms", u"kk", u"ky", u"sw", u"en", u"uz", u"tt", u"en", u"pa",         // 61 to 70
    u"gu", u"en", u"ta", u"te", u"ka", u"en", u"en", u"ma", u"sa", u"mo",         // 71 to 80
    u"en", u"en", u"en", u"en", u"en", u"gl", u"kn", u"en", u"en", u"sy",         // 81 to 90
};

// What a message box shows for a stored text without placeholders.
Text shown(const char16_t* stored) { return replaceAll(replaceAll(stored, u"\\n", u"\r"), u"\\t", u"\t"); }

class SystemTexts : public ::testing::Test {};

TEST_F(SystemTexts, CatalogueHoldsExactlyTheseTexts) {
    ASSERT_EQ(MessageCatalogue.size(), std::size(kCatalogue));
    for (const ExpectedEntry& expected : kCatalogue) {
        const auto found = MessageCatalogue.find(expected.key);
        ASSERT_NE(found, MessageCatalogue.end()) << U(expected.key);
        const CatalogueEntry& entry = found->second;
        EXPECT_EQ(entry[0], expected.de) << U(expected.key);
        EXPECT_EQ(entry[1], expected.en) << U(expected.key);
        EXPECT_EQ(entry[2], expected.fr) << U(expected.key);
        EXPECT_EQ(entry[3], u"") << U(expected.key);  // no key fills the "cn" text
    }
}

// Whichever language the running system's locale chose.
TEST_F(SystemTexts, TheChosenLanguageShowsItsTexts) {
    localizedMessage(u"errProxy");
    const char16_t* ExpectedEntry::*column = ActiveLanguage == u"de"   ? &ExpectedEntry::de
                                             : ActiveLanguage == u"fr" ? &ExpectedEntry::fr
                                                                       : &ExpectedEntry::en;
    for (const ExpectedEntry& expected : kCatalogue) {
        EXPECT_EQ(localizedMessage(expected.key), shown(expected.*column))
            << U(ActiveLanguage) << " " << U(expected.key);
    }
}

#ifndef _WIN32

// Linux only: the locale comes from the environment. Windows takes it from
// the user's settings at the start; tests/windows/language.py starts the
// program under each.
TEST_F(SystemTexts, EachLocaleShowsItsLanguagesTexts) {
    struct Case {
        const char* locale;
        const char16_t* active;
        const char16_t* ExpectedEntry::*column;
    } cases[] = {
        {"de_DE.UTF-8", u"de", &ExpectedEntry::de}, {"de_CH.UTF-8", u"de", &ExpectedEntry::de},
        {"en_US.UTF-8", u"en", &ExpectedEntry::en}, {"fr_FR.UTF-8", u"fr", &ExpectedEntry::fr},
        {"fr_CA", u"fr", &ExpectedEntry::fr},       {"it_IT.UTF-8", u"en", &ExpectedEntry::en},
        {"zh_CN.UTF-8", u"en", &ExpectedEntry::en},
    };
    EnvGuard messages("LC_MESSAGES", nullptr), lang("LANG", nullptr);
    for (const Case& c : cases) {
        resetProcessValues();
        ActiveLanguage.clear();  // chosen again from the locale at the next lookup
        EnvGuard all("LC_ALL", c.locale);
        for (const ExpectedEntry& expected : kCatalogue) {
            EXPECT_EQ(localizedMessage(expected.key), shown(expected.*c.column)) << c.locale << " " << U(expected.key);
        }
        EXPECT_EQ(ActiveLanguage, c.active) << c.locale;
    }
}

#endif

TEST_F(SystemTexts, LanguageTableHoldsTheBuiltInCodes) {
    ASSERT_EQ(LanguageTable.size(), 91u);
    for (const Text& slot : LanguageTable) EXPECT_EQ(slot, u"");  // filled at the first call only
    systemLanguageCode();
    ASSERT_EQ(LanguageTable.size(), 91u);
    for (unsigned index = 0; index <= 90; ++index) {
        EXPECT_EQ(LanguageTable[index], kLanguageTable[index]) << "slot " << index;
    }
    // Each slot is what a locale with that low byte gives, whatever its high
    // bits; Chinese (4) has a rule of its own.
    for (unsigned index = 1; index <= 90; ++index) {
        if (index == 4) continue;
        for (const unsigned high : {0x0400u, 0x0800u, 0x7C00u}) {
            EXPECT_EQ(languageCodeForLocale(high | index), kLanguageTable[index]) << std::hex << (high | index);
        }
    }
}

}  // namespace
