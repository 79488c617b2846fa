// Every native text pinned as written: the catalogue in each language and
// the language table slot by slot. A changed character anywhere fails here.
#include <gtest/gtest.h>

#include <iterator>

#include "base/catalogue.h"
#include "base/language.h"
#include "base/values.h"
#include "platform/text_rules.h"
#include "tests/support/fixtures.h"
#include "tests/support/process_values.h"

namespace {

// A macro rather than a constant so that it joins the neighbouring u"" literals of the three
// "errSig" texts at compile time; its u prefix matches theirs. Macros ignore the anonymous
// namespace, so the name stays defined for the rest of the translation unit.
#define SUPPORT_ADDRESS u"support@tolvane.de"

// One catalogue row as the tests expect it: the lookup key and the German, English and French
// texts in their stored form, so with "\\n" still two characters and placeholders such as <url>
// left in place.
struct ExpectedEntry {
    // The key is both the catalogue lookup key and the label streamed into every failure message,
    // which makes a failing row easy to find.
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
    // The sentence after a failure box's message that says what happened.
    {u"causeHttpMissing", u"Der Server hat unter dieser Adresse keine Datei (HTTP <status>).",
     u"The server has no file at this address (HTTP <status>).",
     u"Le serveur n'a aucun fichier à cette adresse (HTTP <status>)."},
    {u"causeHttpDenied", u"Der Server verweigert den Zugriff auf diese Adresse (HTTP <status>).",
     u"The server refused access to this address (HTTP <status>).",
     u"Le serveur refuse l'accès à cette adresse (HTTP <status>)."},
    {u"causeHttpServer", u"Der Server konnte wegen eines eigenen Fehlers nicht antworten (HTTP <status>).",
     u"The server could not answer because of an error on its side (HTTP <status>).",
     u"Le serveur n'a pas pu répondre à cause d'une erreur de son côté (HTTP <status>)."},
    {u"causeHttpOther", u"Der Server hat die Anfrage abgelehnt (HTTP <status>).",
     u"The server refused the request (HTTP <status>).", u"Le serveur a refusé la requête (HTTP <status>)."},
    {u"causeProxyLogin", u"Der Proxy-Server hat den Benutzernamen oder das Passwort abgelehnt.",
     u"The proxy refused the user name or password.",
     u"Le serveur proxy a refusé le nom d'utilisateur ou le mot de passe."},
    {u"causeProxyRefused", u"Der Proxy-Server hat keine Verbindung zum Server hergestellt.",
     u"The proxy did not connect to the server.", u"Le serveur proxy n'a pas établi de connexion avec le serveur."},
    {u"causeProxyRefusedStatus", u"Der Proxy-Server hat keine Verbindung zum Server hergestellt (HTTP <status>).",
     u"The proxy did not connect to the server (HTTP <status>).",
     u"Le serveur proxy n'a pas établi de connexion avec le serveur (HTTP <status>)."},
    {u"causeProxyUnreachable", u"Der Proxy-Server ist nicht erreichbar.", u"The proxy server cannot be reached.",
     u"Le serveur proxy est injoignable."},
    {u"causeProxyPort", u"Der Port des Proxy-Servers ist keine Zahl von 1 bis 65535.",
     u"The proxy server's port is not a number from 1 to 65535.",
     u"Le port du serveur proxy n'est pas un nombre de 1 à 65535."},
    {u"causeProxyName", u"Der Name des Proxy-Servers wurde nicht gefunden.", u"The proxy server's name was not found.",
     u"Le nom du serveur proxy est introuvable."},
    {u"causeServerUnreachable", u"Der Server ist nicht erreichbar.", u"The server cannot be reached.",
     u"Le serveur est injoignable."},
    {u"causeServerName", u"Der Name des Servers wurde nicht gefunden.", u"The server's name was not found.",
     u"Le nom du serveur est introuvable."},
    {u"causeCertificate", u"Dem Zertifikat des Servers wird nicht vertraut.",
     u"The server's certificate is not trusted.", u"Le certificat du serveur n'est pas approuvé."},
    {u"causeSecure", u"Es konnte keine sichere Verbindung zum Server hergestellt werden.",
     u"No secure connection to the server could be made.",
     u"Aucune connexion sécurisée avec le serveur n'a pu être établie."},
    {u"causeScheme", u"Nur http- und https-Adressen können geladen werden, auch nach einer Umleitung.",
     u"Only http and https addresses can be downloaded, also after a redirect.",
     u"Seules les adresses http et https peuvent être téléchargées, même après une redirection."},
    {u"causeAddress", u"Die Adresse ist ungültig.", u"The address is not valid.", u"L'adresse n'est pas valide."},
    {u"causeStalled", u"<seconds> Sekunden lang sind keine Daten angekommen.",
     u"No data arrived for <seconds> seconds.", u"Aucune donnée n'est arrivée pendant <seconds> secondes."},
    {u"causeBrokenOnce", u"Die Verbindung brach ab, als <received> angekommen waren.",
     u"The connection broke off when <received> had arrived.",
     u"La connexion s'est interrompue alors que <received> étaient arrivés."},
    {u"causeBroken", u"Die Verbindung brach nach <tries> Versuchen ab, als <received> angekommen waren.",
     u"The connection broke off after <tries> attempts, when <received> had arrived.",
     u"La connexion s'est interrompue après <tries> tentatives, alors que <received> étaient arrivés."},
    {u"causeFileInUse", u"Die Datei wird von einem anderen Programm verwendet.",
     u"The file is in use by another program.", u"Le fichier est utilisé par un autre programme."},
    {u"causeDiskFull", u"Der Datenträger ist voll.", u"The disk is full.", u"Le disque est plein."},
    {u"causeNotSaved", u"Die Datei konnte nicht gespeichert werden.", u"The file could not be saved.",
     u"Le fichier n'a pas pu être enregistré."},
    {u"causeNoTempFolder", u"Es gibt keinen Ordner für temporäre Dateien.", u"There is no folder for temporary files.",
     u"Il n'y a aucun dossier pour les fichiers temporaires."},
    {u"causeFileName", u"Die Adresse endet nicht mit einem Namen, den eine Datei haben kann.",
     u"The address does not end in a name that a file can have.",
     u"L'adresse ne se termine pas par un nom qu'un fichier peut porter."},
    {u"causeTransfer", u"Die Übertragung ist fehlgeschlagen (Fehler <code>).", u"The transfer failed (error <code>).",
     u"Le transfert a échoué (erreur <code>)."},
    {u"causeTooSmall", u"Der Server hat nur <received> gesendet, zu wenig für ein Setup.",
     u"The server sent only <received>, too little for a setup.",
     u"Le serveur n'a envoyé que <received>, trop peu pour une installation."},
    {u"causeEmpty", u"Die Antwort des Servers war leer (HTTP <status>).",
     u"The server's answer was empty (HTTP <status>).", u"La réponse du serveur était vide (HTTP <status>)."},
    {u"causeNotList", u"Die Antwort des Servers ist keine Liste der Setups (HTTP <status>).",
     u"The server's answer is not a list of setups (HTTP <status>).",
     u"La réponse du serveur n'est pas une liste d'installations (HTTP <status>)."},
    {u"causeNoFile", u"An diesem Ort gibt es keine Datei.", u"There is no file at this location.",
     u"Il n'y a aucun fichier à cet emplacement."},
    {u"causeFileEmpty", u"Die Datei ist leer.", u"The file is empty.", u"Le fichier est vide."},
    {u"causeFileNotList", u"Die Datei ist keine Liste der Setups.", u"The file is not a list of setups.",
     u"Le fichier n'est pas une liste d'installations."},
    {u"causeSigNone", u"Die Datei trägt keine Signatur.", u"The file carries no signature.",
     u"Le fichier ne porte aucune signature."},
    {u"causeSigBroken", u"Die Signatur ist beschädigt, oder die Datei wurde nach dem Signieren verändert.",
     u"The signature is broken, or the file was changed after it was signed.",
     u"La signature est endommagée, ou le fichier a été modifié après sa signature."},
    {u"causeSigNotTrusted", u"Windows vertraut der Signatur nicht (<status>).",
     u"Windows does not trust the signature (<status>).", u"Windows ne fait pas confiance à la signature (<status>)."},
    {u"causeSigOther", u"Die Datei wurde von einem anderen Herausgeber signiert: <publisher>.",
     u"The file was signed by another publisher: <publisher>.",
     u"Le fichier a été signé par un autre éditeur : <publisher>."},
    {u"causeSigOtherUnnamed", u"Die Datei wurde von einem anderen Herausgeber signiert.",
     u"The file was signed by another publisher.", u"Le fichier a été signé par un autre éditeur."},
    {u"causeSigNotChecked", u"Die Signatur konnte nicht geprüft werden: PowerShell hat nicht geantwortet.",
     u"The signature could not be checked: PowerShell did not answer.",
     u"La signature n'a pas pu être vérifiée : PowerShell n'a pas répondu."},
    // A size: the units from a byte up, and how a part of a whole reads.
    {u"sizeUnits", u"Byte|KB|MB|GB", u"bytes|KB|MB|GB", u"octets|Ko|Mo|Go"},
    {u"sizeOfTotal", u"<part> von <total>", u"<part> of <total>", u"<part> sur <total>"},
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
Text shown(const char16_t* stored) {
    // Stored "\\n" pairs become carriage returns and "\\t" pairs become tabs; a raw "\r", like the
    // one in "errUpdateValid", passes through unchanged. For example, "x!\\n\\nCheck" becomes
    // "x!\r\rCheck". Placeholders are not replaced, so this matches localizedMessage only when it
    // is called with the key alone.
    return platform::replaceAll(platform::replaceAll(stored, u"\\n", u"\r"), u"\\t", u"\t");
}

// An empty fixture: these tests share no setup, only the process-wide catalogue, ActiveLanguage
// and LanguageTable they read.
class SystemTexts : public ::testing::Test {};

// Pins the stored catalogue itself, independent of the running locale, so a text changed in one
// language fails even where that language is never shown.
TEST_F(SystemTexts, CatalogueHoldsExactlyTheseTexts) {
    // Checked first: once the counts are equal and every expected key is found below, the
    // catalogue can hold no extra key, because the expected keys are distinct.
    ASSERT_EQ(MessageCatalogue.size(), std::size(kCatalogue));
    for (const ExpectedEntry& expected : kCatalogue) {
        const auto found = MessageCatalogue.find(expected.key);
        // An ASSERT rather than an EXPECT, because the lines after it dereference the iterator,
        // which must not be end().
        ASSERT_NE(found, MessageCatalogue.end()) << U(expected.key);
        const CatalogueEntry& entry = found->second;
        // The column order of a CatalogueEntry is fixed here: 0 German, 1 English, 2 French, and 3
        // is the column that must stay empty.
        EXPECT_EQ(entry[0], expected.de) << U(expected.key);
        EXPECT_EQ(entry[1], expected.en) << U(expected.key);
        EXPECT_EQ(entry[2], expected.fr) << U(expected.key);
        EXPECT_EQ(entry[3], u"") << U(expected.key);  // no key fills the "cn" text
    }
}

// Whichever language the running system's locale chose.
TEST_F(SystemTexts, TheChosenLanguageShowsItsTexts) {
    // The result is discarded; the lookup is made so that ActiveLanguage has been chosen from the
    // locale before the next line reads it.
    localizedMessage(u"errProxy");
    // A pointer to member picks the expected column. Any language other than "de" or "fr" falls
    // back to English, so a system that chose "it" or "zh" is compared with the en texts.
    const char16_t* ExpectedEntry::*column = ActiveLanguage == u"de"   ? &ExpectedEntry::de
                                             : ActiveLanguage == u"fr" ? &ExpectedEntry::fr
                                                                       : &ExpectedEntry::en;
    for (const ExpectedEntry& expected : kCatalogue) {
        // Every key is compared in shown form. On failure the message names the chosen language as
        // well as the key, since that depends on the machine running the test.
        EXPECT_EQ(localizedMessage(expected.key), shown(expected.*column))
            << U(ActiveLanguage) << " " << U(expected.key);
    }
}

#ifndef _WIN32

// Linux only: the locale comes from the environment. Windows takes it from
// the user's settings at the start; tests/windows/language.py starts the
// program under each.
TEST_F(SystemTexts, EachLocaleShowsItsLanguagesTexts) {
    // Each case gives a value for LC_ALL, the code ActiveLanguage must end up as, and the column
    // whose texts must appear. de_CH still gives "de", fr_CA without an encoding suffix still
    // gives "fr", and it_IT and zh_CN both fall back to "en".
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
    // LC_MESSAGES and LANG are cleared for the whole loop, so that only the LC_ALL set in each
    // case takes part in the choice, not values from the environment running the tests.
    EnvGuard messages("LC_MESSAGES", nullptr), lang("LANG", nullptr);
    for (const Case& c : cases) {
        // Each case starts from fresh process values, so nothing chosen or cached under the
        // previous locale carries over.
        resetProcessValues();
        ActiveLanguage.clear();  // chosen again from the locale at the next lookup
        // Declared inside the loop, so this LC_ALL value holds only for the lookups of the current
        // case, and the next case sets its own.
        EnvGuard all("LC_ALL", c.locale);
        for (const ExpectedEntry& expected : kCatalogue) {
            // The first lookup of a case makes the language choice under this locale; the later
            // lookups of the case reuse it.
            EXPECT_EQ(localizedMessage(expected.key), shown(expected.*c.column)) << c.locale << " " << U(expected.key);
        }
        // Checked after the lookups, because ActiveLanguage is chosen only when a lookup happens.
        EXPECT_EQ(ActiveLanguage, c.active) << c.locale;
    }
}

#endif

// Pins the 91 built-in language codes and shows that only the low byte of a locale number selects
// one.
TEST_F(SystemTexts, LanguageTableHoldsTheBuiltInCodes) {
    // The table has its full 91 slots even before anything fills it, and the same size is asserted
    // again after the fill, so the fill writes into the slots rather than growing the table.
    ASSERT_EQ(LanguageTable.size(), 91u);
    // Comparing before the fill confirms that the codes are written in by systemLanguageCode and
    // are not present from the start.
    for (const Text& slot : LanguageTable) EXPECT_EQ(slot, u"");  // filled at the first call only
    // Called only for its side effect of filling LanguageTable; the code it returns for this
    // machine is not checked here.
    systemLanguageCode();
    ASSERT_EQ(LanguageTable.size(), 91u);
    // Slot 0 is included, so it must still be the empty text after the fill.
    for (unsigned index = 0; index <= 90; ++index) {
        EXPECT_EQ(LanguageTable[index], kLanguageTable[index]) << "slot " << index;
    }
    // Each slot is what a locale with that low byte gives, whatever its high
    // bits; Chinese (4) has a rule of its own.
    for (unsigned index = 1; index <= 90; ++index) {
        // Slot 4 still holds "zh" and was checked in the loop above; only the per-locale check
        // skips it, because of that separate rule.
        if (index == 4) continue;
        // Each high value is ORed with the slot number, which never exceeds 90 and so never
        // reaches these bits. For example, slot 7 gives 0x0407, 0x0807 and 0x7C07, and all three
        // must map to "de"; slot 12 gives 0x040C, 0x080C and 0x7C0C, all "fr".
        for (const unsigned high : {0x0400u, 0x0800u, 0x7C00u}) {
            // The failing locale number is printed in hex so that its high bits and low byte can
            // be read apart.
            EXPECT_EQ(languageCodeForLocale(high | index), kLanguageTable[index]) << std::hex << (high | index);
        }
    }
}

}  // namespace
