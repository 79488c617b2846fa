// Every page text pinned as written: each key in each language, in the
// table's own order, and no key that this table does not know.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { assemble, cleanUp, sample, startBrowser } from './harness.mjs';

// Key, then the German, English and French texts.
const expected = [
  ['yes', 'Ja', 'Yes', 'Oui'],
  ['no', 'Nein', 'No', 'Non'],
  ['cancel', 'Abbruch', 'Cancel', 'Annuler'],
  ['back-button', 'Zurück', 'Back', 'Retour'],
  ['error', 'Fehler', 'Error', 'Erreur'],
  ['title', 'quillbox Setup-Auswahl', 'quillbox Setup Selection', "Sélection de l'installateur quillbox"],
  ['main-question', 'Wählen Sie das Setup welches Sie durchführen möchten:', 'Select the setup you like to perform:',
    'Sélectionnez la configuration que vous souhaitez effectuer :'],
  ['main-switch', '\u25BD Weitere Optionen anzeigen', '\u25BD Show more options', "\u25BD Afficher d'autres options"],
  ['main-switch-off', '\u25B3 Weniger Optionen anzeigen', '\u25B3 Show fewer options', "\u25B3 Afficher moins d'options"],
  ['recommended', '<b>Empfohlen!</b>', '<b>Recommended!</b>', '<b>Recommandé !</b>'],
  ['install', 'Installiere', 'Install', 'Installer'],
  ['setupInfo', 'Öffne Setup-Informationen', 'Open setup information', "Informations sur l'installation ouverte"],
  ['downloading', 'Wird heruntergeladen', 'Downloading', 'Téléchargement'],
  ['checking', 'Die Signatur wird geprüft', 'Checking the signature', 'Vérification de la signature'],
  ['cancelSetup', 'Abbrechen', 'Cancel', 'Annuler'],
  ['downloadingName', '{name} wird heruntergeladen', 'Downloading {name}', 'Téléchargement de {name}'],
  ['kilobytes', 'KB', 'KB', 'Ko'],
  ['megabytes', 'MB', 'MB', 'Mo'],
  ['perSecond', '{size}/s', '{size}/s', '{size}/s'],
  ['timeLeft', 'noch etwa {time}', 'about {time} left', 'encore environ {time}'],
  ['waitingServer', 'Warten auf den Server… {time}', 'Waiting for the server… {time}', 'En attente du serveur… {time}'],
  ['retrying', 'Verbindung unterbrochen. Neuer Versuch in {time} (Versuch {n} von {m})',
    'Connection lost. Trying again in {time} (attempt {n} of {m})',
    'Connexion perdue. Nouvelle tentative dans {time} (tentative {n} sur {m})'],
  ['startedOver', 'Der Server sendet die Datei von vorn', 'The server started the file over',
    'Le serveur renvoie le fichier depuis le début'],
];
const languages = ['de', 'en', 'fr'];
const column = (code) => expected.map((row) => [row[0], row[1 + languages.indexOf(code)]]);

let browser;
let page;
before(async () => {
  browser = await startBrowser();
  ({ page } = await browser.open(assemble(sample(), 'en')));
});
after(async () => { await page.close(); await browser.close(); cleanUp(); });

test('the table holds exactly these texts, in this order', async () => {
  const table = await page.evaluate(() => ({
    isArray: Array.isArray(lang),
    length: lang.length,
    languages: Object.keys(lang),
    texts: Object.fromEntries(Object.keys(lang).map((code) => [code, Object.entries(lang[code])])),
  }));
  assert.equal(table.isArray, true);
  assert.equal(table.length, 0);  // used as a map: no indexed entries
  assert.deepEqual(table.languages, languages);
  for (const code of languages) {
    // Entries as lists, so order, extra keys and missing keys all count.
    assert.deepEqual(table.texts[code], column(code), code);
  }
});

test('translate gives each text as the page shows it', async () => {
  for (const code of languages) {
    const shown = await page.evaluate(([c, keys]) => {
      transSetLocale(c);
      return keys.map((key) => [key, translate(key)]);
    }, [code, expected.map((row) => row[0])]);
    assert.deepEqual(shown, column(code), code);
  }
});
