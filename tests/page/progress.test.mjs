// What the progress panel says while a setup downloads, in each language:
// the figures with speed and time left, a silent server, a retry's
// countdown, and a server that sends the file again from its start. The
// native side's calls are made here under the page's own clock.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { assemble, cleanUp, screenshot, startBrowser } from './harness.mjs';

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser.close(); cleanUp(); });

const list = {
  quillbox: {
    name: 'quillbox',
    windows: { description: { EN: 'The standalone program.' }, 64: [{ url: 'https://packages.tolvane.de/setup64.exe' }] },
  },
};
const MB = 1048576;
const nb = '\u00A0';

// Per language: the panel's text in each state, in the order the steps
// below reach them.
const expected = {
  en: [
    `Downloading quillbox 64 Bit – 2${nb}MB / 10${nb}MB (20${nb}%) · 1${nb}MB/s · about 8${nb}s left`,
    `Downloading quillbox 64 Bit – 2${nb}MB / 10${nb}MB (20${nb}%) · Waiting for the server… 5${nb}s`,
    `Downloading quillbox 64 Bit – 2${nb}MB / 10${nb}MB (20${nb}%) · Connection lost. Trying again in 8${nb}s (attempt 3 of 6)`,
    `Downloading quillbox 64 Bit – 64${nb}KB / 10${nb}MB (0${nb}%) · The server started the file over`,
    `Downloading quillbox 64 Bit – 9.7${nb}MB / 10${nb}MB (96${nb}%) · 1.2${nb}MB/s · about 1${nb}s left`,
  ],
  de: [
    `quillbox 64 Bit wird heruntergeladen – 2${nb}MB / 10${nb}MB (20${nb}%) · 1${nb}MB/s · noch etwa 8${nb}s`,
    `quillbox 64 Bit wird heruntergeladen – 2${nb}MB / 10${nb}MB (20${nb}%) · Warten auf den Server… 5${nb}s`,
    `quillbox 64 Bit wird heruntergeladen – 2${nb}MB / 10${nb}MB (20${nb}%) · ` +
      `Verbindung unterbrochen. Neuer Versuch in 8${nb}s (Versuch 3 von 6)`,
    `quillbox 64 Bit wird heruntergeladen – 64${nb}KB / 10${nb}MB (0${nb}%) · Der Server sendet die Datei von vorn`,
    `quillbox 64 Bit wird heruntergeladen – 9,7${nb}MB / 10${nb}MB (96${nb}%) · 1,2${nb}MB/s · noch etwa 1${nb}s`,
  ],
  fr: [
    `Téléchargement de quillbox 64 Bit – 2${nb}Mo / 10${nb}Mo (20${nb}%) · 1${nb}Mo/s · encore environ 8${nb}s`,
    `Téléchargement de quillbox 64 Bit – 2${nb}Mo / 10${nb}Mo (20${nb}%) · En attente du serveur… 5${nb}s`,
    `Téléchargement de quillbox 64 Bit – 2${nb}Mo / 10${nb}Mo (20${nb}%) · ` +
      `Connexion perdue. Nouvelle tentative dans 8${nb}s (tentative 3 sur 6)`,
    `Téléchargement de quillbox 64 Bit – 64${nb}Ko / 10${nb}Mo (0${nb}%) · Le serveur renvoie le fichier depuis le début`,
    `Téléchargement de quillbox 64 Bit – 9,7${nb}Mo / 10${nb}Mo (96${nb}%) · 1,2${nb}Mo/s · encore environ 1${nb}s`,
  ],
};

for (const language of ['en', 'de', 'fr']) {
  test(`${language}: the panel says what is happening`, async () => {
    const { page, settle } = await browser.open(assemble(list, language), { hold: ['pb_runSetup'], clock: true });
    await page.setViewportSize({ width: 800, height: 600 });
    await page.clock.pauseAt(Date.now() + 1000);
    await page.locator('#recommended a >> nth=0').press('Enter');
    const text = () => page.evaluate(() => document.getElementById('progressText').textContent);
    const at = async (ms, ...figures) => {
      await page.clock.runFor(ms);
      await page.evaluate((f) => setupProgress(...f), [0, ...figures]);
    };
    const shown = [];
    // A megabyte a second: speed and time left once a second has shown them.
    await at(0, 0, 10 * MB);
    await at(500, MB / 2, 10 * MB);
    assert.doesNotMatch(await text(), /\/s/, 'no speed before a second of data');
    await at(500, 1 * MB, 10 * MB);
    await at(1000, 2 * MB, 10 * MB);
    shown.push(await text());
    await screenshot(page, `page-progress-${language}-speed.png`);
    // Nothing more arrives: after five seconds the panel says it waits.
    for (let i = 1; i <= 4; i++) await at(1000, 2 * MB, 10 * MB);
    assert.doesNotMatch(await text(), /…/, 'no waiting before five seconds');
    await at(1000, 2 * MB, 10 * MB);
    shown.push(await text());
    await screenshot(page, `page-progress-${language}-waiting.png`);
    // The connection broke: the pause before attempt 3 of 6 counts down.
    await at(200, 2 * MB, 10 * MB, 8, 3, 6, 0);
    shown.push(await text());
    await screenshot(page, `page-progress-${language}-retry.png`);
    // The answer is the whole file again.
    await at(8000, 64 * 1024, 10 * MB, -1, 3, 6, 1);
    shown.push(await text());
    await screenshot(page, `page-progress-${language}-over.png`);
    // The note stays a while; then the figures go on with the new speed.
    for (let i = 1; i <= 8; i++) await at(1000, 64 * 1024 + i * 1.2 * MB, 10 * MB, -1, 3, 6, 1);
    shown.push(await text());
    assert.deepEqual(shown, expected[language]);
    // The percentage and its sign stay on one line, however narrow.
    await page.setViewportSize({ width: 320, height: 600 });
    const lines = await page.evaluate(() => {
      const range = document.createRange();
      const node = document.getElementById('progressFigures').firstChild;
      const at = node.textContent.indexOf('%');
      range.setStart(node, at - 3);
      range.setEnd(node, at + 1);
      return new Set(Array.from(range.getClientRects()).map((r) => Math.round(r.top))).size;
    });
    assert.equal(lines, 1, 'the figure before "%" and the sign on one line');
    await page.clock.resume();
    await settle('pb_runSetup');
    await page.close();
  });
}

// French elides "de" before a name that starts with a vowel.
test('fr: "de" is elided before a vowel', async () => {
  const named = (name) => ({ quillbox: { ...list.quillbox, name } });
  for (const [name, start] of [['Outlook', 'Téléchargement d’Outlook 64 Bit'],
    ['émail', 'Téléchargement d’émail 64 Bit'], ['quillbox', 'Téléchargement de quillbox 64 Bit']]) {
    const { page, settle } = await browser.open(assemble(named(name), 'fr'), { hold: ['pb_runSetup'] });
    await page.locator('#recommended a >> nth=0').press('Enter');
    const what = await page.evaluate(() => document.getElementById('progressWhat').textContent);
    assert.equal(what, start, name);
    await settle('pb_runSetup');
    await page.close();
  }
});
