// axe-core over the page in each language, as it first shows, with the other
// section open and with a setup's progress showing: no violation of WCAG 2.1
// A or AA.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { assemble, cleanUp, sample, startBrowser } from './harness.mjs';

const axePath = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser.close(); cleanUp(); });

// The violations, each with the rule, its help text and the elements.
async function violations(page) {
  await page.addScriptTag({ path: axePath });
  const result = await page.evaluate(() => window.axe.run(document, {
    runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] },
    resultTypes: ['violations'],
  }));
  return result.violations.map((v) => ({ rule: v.id, help: v.help, nodes: v.nodes.map((n) => n.target.join(' ')) }));
}

// Names with markup and a link, as update lists carry them.
const list = sample();
list.OLClassicAddIn.windows.description.EN += ' See the <a href="https://www.tolvane.de/notes">notes</a>.';

const states = {
  'as it first shows': async () => {},
  'with the other section open': async ({ page }) => {
    await page.keyboard.press('Tab');
    await page.locator('#switch').press('Enter');
  },
  'while a setup downloads': async ({ page }) => {
    await page.locator('#recommended a >> nth=0').press('Enter');
    await page.evaluate(() => setupProgress(0, 1258292, 5242880));
  },
  'while a setup of unknown size downloads': async ({ page }) => {
    await page.locator('#recommended a >> nth=0').press('Enter');
    await page.evaluate(() => setupProgress(0, 2048, -1));
  },
  'while the signature is checked': async ({ page }) => {
    await page.locator('#recommended a >> nth=0').press('Enter');
    await page.evaluate(() => setupProgress(1, 0, 0));
  },
};

for (const language of ['de', 'en', 'fr']) {
  describe(`the ${language} page`, () => {
    test(`declares its language`, async () => {
      const { page } = await browser.open(assemble(list, language));
      assert.equal(await page.evaluate(() => document.documentElement.lang), language);
      await page.close();
    });

    for (const [name, reach] of Object.entries(states)) {
      test(`${name}: no WCAG 2.1 A or AA violation`, async () => {
        const opened = await browser.open(assemble(list, language), { hold: ['pb_runSetup'] });
        await reach(opened);
        // Past the buttons' colour transition.
        await opened.page.waitForTimeout(200);
        assert.deepEqual(await violations(opened.page), []);
        assert.deepEqual(opened.errors, []);
        await opened.page.close();
      });
    }
  });
}

test('a page that falls back to the browser language declares that one', async () => {
  const { page } = await browser.open(assemble(list, 'en', { withoutLanguage: true }), { languages: ['fr-CH', 'de'] });
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'fr');
  await page.close();
});
