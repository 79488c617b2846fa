/*
 * Holds every native text as a row of a key plus German, English and French, copies the rows into
 * MessageCatalogue, and builds messages from that map. fillCatalogue must run after
 * setProcessValues, which empties the catalogue. localizedMessage then picks the column for
 * ActiveLanguage, turns stored escapes into control characters and fills up to two placeholders.
 * withCause appends the sentence that explains a failure. A key absent from the catalogue, because
 * fillCatalogue has not run or the key is unknown, gives an empty message.
 */
#include "base/catalogue.h"

#include "base/language.h"
#include "base/values.h"
#include "platform/text_rules.h"

namespace {

// Line breaks are stored as the two characters backslash and "n"; the one
// carriage return stored as such is the break inside "errUpdateValid".
#define SUPPORT_ADDRESS u"support@tolvane.de"

// One row of the table below. The three texts stand in the order of CatalogueEntry's first three
// slots, which localizedMessage reads as de, en and fr; swapping two fields here would show every
// message in the wrong language.
struct CatalogueText {
    // The lookup key that callers pass to localizedMessage; as a std::map key it matches exactly
    // and case-sensitively.
    const char16_t* key;
    // The German text; like the others it may hold stored escapes and placeholders in angle
    // brackets such as "<url>", which localizedMessage fills.
    const char16_t* de;
    // The English text; every language that supportedLanguageOrEnglish turns into "en" shows this
    // one when ActiveLanguage comes from programLanguage.
    const char16_t* en;
    // The French text. No row carries a Chinese text; fillCatalogue gives the fourth slot an empty
    // one.
    const char16_t* fr;
};

// Keys must be unique: fillCatalogue assigns through the map's operator[], so a later row with the
// same key would replace an earlier one without notice. No text names more than two distinct
// placeholders, which matches the two find and replace pairs of localizedMessage; a third
// placeholder would stay unfilled. "sizeUnits" holds four units joined by "|", from the byte up.
// "sizeOfTotal" puts a part before its whole, so with its two values filled it reads like "3 MB of
// 10 MB".
const CatalogueText kTexts[] = {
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
     u"Download von [<url>] ist fehlgeschlagen!\\n\\nPrüfen Sie ihre Firewall und das Antivirus-Programm! "
     u"Bitten Sie Ihren IT-Administrator um Hilfe.",
     u"Download of [<url>] failed!\\n\\nCheck your firewall and antivirus! Ask your administrator for help.",
     u"Le téléchargement de [<url>] a échoué !\\n\\nVérifiez votre pare-feu et votre antivirus ! "
     u"Demandez de l'aide à votre administrateur IT."},
    {u"errSig",
     u"Die Signatur der heruntergeladenen Datei ist nicht gültig.\\nBitte kontaktieren Sie uns "
     u"unter " SUPPORT_ADDRESS u".",
     u"The signature of the downloaded file is invalid!\\nPlease contact us at " SUPPORT_ADDRESS u".",
     u"La signature du fichier téléchargé n'est pas valide.\\nVeuillez nous contacter à "
     u"l'adresse " SUPPORT_ADDRESS u"."},
    {u"errUpdateJson",
     u"Kann [<url>] nicht herunterladen oder öffnen.\\nPrüfen Sie die Internetverbindung, Antivirus-Programm "
     u"und Firewall.\\nBitten Sie Ihren IT-Administrator um Hilfe.\\n\\nMöchten Sie den Proxy-Server-Dialog öffnen?",
     u"Unable to download or open [<url>].\\nCheck internet connectivity, antivirus and firewalls.\\n"
     u"Please ask your IT administrator for help.\\n\\nDo you want me to open the proxy server dialog?",
     u"Impossible de télécharger ou d'ouvrir [<url>].\\nVérifiez la connexion Internet, l'antivirus et le "
     u"pare-feu.\\nDemandez de l'aide à votre administrateur IT.\\n\\nVoulez-vous ouvrir la boîte de dialogue "
     u"du serveur proxy ?"},
    {u"errUpdateValid",
     u"Keine gültige JSON-Datei! Vielleicht hat der Proxy-Server einen Fehler zurückgegeben?\\n"
     u"Die ersten paar empfangenen Zeichen waren: \"<extract>\"\r"
     u"Bitten Sie Ihren IT-Administrator um Hilfe.\\n\\nMöchten Sie den Proxy-Server-Dialog öffnen?",
     u"No valid JSON file! Maybe the proxy server returned an error?\\n"
     u"The first few received characters were: \"<extract>\"\r"
     u"Please ask your IT administrator for help.\\n\\nDo you want me to open the proxy server dialog?",
     u"Pas de fichier JSON valide ! Le serveur proxy a peut-être renvoyé une erreur ?\\n"
     u"Les premiers caractères reçus étaient : \"<extract>\"\r"
     u"Demandez de l'aide à votre administrateur IT.\\n\\nVoulez-vous ouvrir la boîte de dialogue du serveur proxy ?"},
    {u"winHeader", u"quillbox Setup-Auswahl", u"quillbox setup selector", u"quillbox Sélection d'installation"},
    {u"needWebView",
     u"quillbox benötigt den Microsoft Edge WebView2 Runtime um zu funktionieren!\\n\\n"
     u"Ich kann ihn für Dich installieren. Okay?",
     u"quillbox requires Microsoft Edge WebView2 Runtime to work!\\n\\nI can install it for you. Okay?",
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
    {u"causeProxyName", u"Der Name des Proxy-Servers wurde nicht gefunden.", u"The proxy server's name was not found.",
     u"Le nom du serveur proxy est introuvable."},
    {u"causeProxyPort", u"Der Port des Proxy-Servers ist keine Zahl von 1 bis 65535.",
     u"The proxy server's port is not a number from 1 to 65535.",
     u"Le port du serveur proxy n'est pas un nombre de 1 à 65535."},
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

// Turns the stored escapes into control characters. This runs before the
// placeholders are filled, so an inserted value such as "C:\new" stays as it is.
Text convertEscapes(const Text& stored) {
    // Backslash-n becomes a carriage return, not a line feed, which is the same break that
    // withCause and the stored "\r" in errUpdateValid use. For example, the stored "failed!"
    // followed by two backslash-n pairs and "Check" comes out as "failed!", two carriage returns,
    // then "Check". Only these two escapes are handled; any other backslash is left as it is.
    return platform::replaceAll(platform::replaceAll(stored, u"\\n", u"\r"), u"\\t", u"\t");
}

}  // namespace

// The two carriage returns make the same blank line that two stored backslash-n pairs give after
// convertEscapes. For example, "Unable to download [x]." with "The disk is full." gives the first
// sentence, a blank line, then the second. An empty cause returns the message unchanged, with no
// trailing blank line.
Text withCause(const Text& message, const Text& cause) { return cause.empty() ? message : message + u"\r\r" + cause; }

// Calling this again rewrites each entry with the same texts, so a repeated call changes nothing.
void fillCatalogue() {
    // Rows go in in table order, but the map sorts them by key, so the order of the table does not
    // matter for lookups.
    for (const CatalogueText& text : kTexts) {
        // The fourth slot, which localizedMessage reads for "cn", stays empty, so a Chinese
        // ActiveLanguage starts from an empty text.
        MessageCatalogue[text.key] = CatalogueEntry{text.de, text.en, text.fr, Text()};
    }
}

// For example, localizedMessage(u"errUpdateJson", u"<url>", address) with ActiveLanguage "en"
// picks the English text, turns its escapes into carriage returns, and puts address where "<url>"
// stood.
Text localizedMessage(const Text& key, const Text& find1, const Text& replace1, const Text& find2,
                      const Text& replace2) {
    // The language is fixed at the first call after setProcessValues has cleared it. A later
    // change of the thread locale does not reach it for the rest of the run.
    if (ActiveLanguage.empty()) ActiveLanguage = programLanguage();

    const auto found = MessageCatalogue.find(key);
    // find, unlike operator[], leaves the map unchanged, so a missing key yields an empty entry
    // each time instead of adding an empty row to the catalogue.
    const CatalogueEntry entry = found == MessageCatalogue.end() ? CatalogueEntry{} : found->second;
    Text text;
    // The comparison is exact: "DE" or any code other than these four leaves text empty.
    if (ActiveLanguage == u"de")
        text = entry[0];
    else if (ActiveLanguage == u"en")
        text = entry[1];
    else if (ActiveLanguage == u"fr")
        text = entry[2];
    else if (ActiveLanguage == u"cn")
        text = entry[3];

    text = convertEscapes(text);
    // The first pair is applied before the second, so a replace1 that contains find2 is changed by
    // the second pass. For example, replace1 "a <status> b" with find2 "<status>" and replace2
    // "404" ends as "a 404 b".
    text = platform::replaceAll(text, find1, replace1);
    return platform::replaceAll(text, find2, replace2);
}
