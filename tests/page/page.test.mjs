// The assembled page as a whole: what shows for trivial and broken lists, the
// list arriving unchanged whatever it holds, and the styles and logo.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { assemble, cleanUp, sample, screenshot, startBrowser } from './harness.mjs';

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser.close(); cleanUp(); });

const shown = (page) => page.evaluate(() => ({
  text: document.body.innerText.trim().split('\n').filter((line) => line.trim() !== ''),
  recommended: document.getElementById('recommended').innerHTML,
  other: document.getElementById('other').innerHTML,
  loader: getComputedStyle(document.getElementById('three-circle-loader')).display,
}));

describe('what the page shows', () => {
  test('an empty list: the heading, the question and the switch only', async () => {
    const { page, errors, calls } = await browser.open(assemble('{}'));
    assert.deepEqual(await shown(page), {
      text: ['quillbox Setup Selection', 'Select the setup you like to perform:', '▽ Show more options'],
      recommended: '',
      other: '',
      loader: 'none',
    });
    assert.equal((await calls()).length, 8);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a list that is not a valid script expression: only the template texts', async () => {
    const { page, errors, calls } = await browser.open(assemble('{"quillbox": {"name": "cut off in the mid'));
    assert.deepEqual(await shown(page), {
      text: ['quillbox Setup Selector', 'Select your setup options below.'],
      recommended: '',
      other: '',
      loader: 'none',
    });
    assert.equal(await page.locator('#switch').textContent(), '');
    assert.deepEqual(await calls(), []);
    assert.equal(errors.length, 1, 'the one script element fails as a whole');
    await page.close();
  });
});

describe('the update list arrives unchanged', () => {
  const lists = [
    { name: 'a script end tag', list: '{"quillbox": {"name": "</script><script>window.__ran = 1</script>"}}' },
    { name: 'an upper-case script end tag', list: '{"a": "</SCRIPT >", "b": "</script\\t"}' },
    { name: 'a comment opener before a script start tag', list: '{"a": "<!--<script>", "b": "-->"}' },
    { name: 'every placeholder text', list: JSON.stringify({ a: '// lgse_inc // cash_inc // lang_inc // i18n_inc // code_inc // code_upd /* CSS_inc */ // inc_production' }) },
    { name: 'escapes and text beyond ASCII', list: '\n {"a": "<\\/script> \\u003c \\" \' Größe ✉ 😀 \u2028", "b": [1, 2.5, null, true]}\n' },
    { name: 'the sample list', list: JSON.stringify(sample()) },
  ];
  for (const c of lists) {
    test(`with ${c.name}`, async () => {
      const { page, errors } = await browser.open(assemble(c.list));
      assert.deepEqual(await page.evaluate(() => updates), JSON.parse(c.list));
      assert.equal(await page.evaluate(() => window.__ran), undefined);
      assert.equal(await page.evaluate(() => typeof fillList), 'function');
      assert.equal(await page.locator('h1').textContent(), 'quillbox Setup Selection');
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

describe('styles', () => {
  let page;
  before(async () => {
    // Outlook classic 64 found: the add-in recommended, the rest in "other".
    ({ page } = await browser.open(assemble(sample()), { found: ['pb_isOutlookClassic64'] }));
  });
  after(async () => { await page.close(); });

  // The value once the background transition has run its course.
  const settledBackground = (selector) => page.evaluate(async (s) => {
    const element = document.querySelector(s);
    await Promise.all(element.getAnimations().map((a) => a.finished));
    return getComputedStyle(element).backgroundColor;
  }, selector);

  test('the page as it first shows', async () => {
    await screenshot(page, 'page-en-recommended.png');
    const style = await page.evaluate(() => {
      const get = (s) => getComputedStyle(document.querySelector(s));
      return {
        other: [get('#other').height, get('#other').overflow],
        entry: [get('#recommended td').display, get('#recommended td').backgroundColor, get('#recommended td').borderTopWidth],
        plainEntry: get('#other td').backgroundColor,
        heading: [get('h1').color, get('h1').paddingLeft, get('h1').backgroundRepeat, get('h1').backgroundSize],
        button: [get('#recommended a.recommended').backgroundColor, get('#recommended a:not(.recommended)').backgroundColor],
      };
    });
    assert.deepEqual(style, {
      other: ['0px', 'hidden'],
      entry: ['block', 'rgb(248, 255, 218)', '1px'],
      plainEntry: 'rgb(246, 246, 246)',
      heading: ['rgb(138, 45, 59)', '50px', 'no-repeat', 'contain'],
      button: ['rgb(174, 255, 98)', 'rgb(209, 219, 241)'],
    });
  });

  const hovers = [
    { name: 'a recommended button', selector: '#recommended a.recommended', colour: 'rgb(155, 224, 90)' },
    { name: 'an unmarked button', selector: '#recommended a:not(.recommended)', colour: 'rgb(165, 193, 249)' },
    { name: 'the switch', selector: '#switch', colour: 'rgb(165, 193, 249)' },
  ];
  for (const h of hovers) {
    test(`hovering ${h.name}`, async () => {
      await page.hover(h.selector);
      assert.equal(await settledBackground(h.selector), h.colour);
      await page.mouse.move(790, 590);
    });
  }

  test('the logo is a 256 × 256 image that the browser decodes', async () => {
    const size = await page.evaluate(async () => {
      const value = getComputedStyle(document.querySelector('h1.logo')).backgroundImage;
      const image = new Image();
      image.src = value.slice('url("'.length, -'")'.length);
      await image.decode();
      return [value.startsWith('url("data:image/png;base64,'), image.naturalWidth, image.naturalHeight];
    });
    assert.deepEqual(size, [true, 256, 256]);
  });

  // The page behind is inert while a setup runs, so it takes no clicks and
  // the dots (inside it) are drawn, not hit: the layers are compared by
  // their stacking order. The panel and the dots stand in room the list
  // makes for them, clear of every control, whichever section is open.
  const layers = (busy) => busy.evaluate(() => {
    const overlay = document.getElementById('fullPageOverlay');
    const loader = document.getElementById('three-circle-loader');
    const panel = document.getElementById('setupProgress');
    const o = getComputedStyle(overlay);
    const p = panel.getBoundingClientRect();
    // Where the dots are drawn: 5rem below the loader, 2.4rem wide at rest.
    const l = loader.getBoundingClientRect();
    const rem = parseFloat(getComputedStyle(document.documentElement).fontSize);
    const dots = { top: l.top + 5 * rem, bottom: l.bottom + 5 * rem, left: l.left - 5.5 * rem, right: l.right + 5.5 * rem };
    const meets = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    const covered = [...document.querySelectorAll('#list a, #switch')]
      .map((e) => [e.textContent, e.getBoundingClientRect()])
      .filter(([, b]) => b.width > 0 && b.height > 0 && (meets(b, p) || meets(b, dots)))
      .map(([text]) => text);
    return {
      overlay: [o.position, o.zIndex, o.backgroundColor, o.width, o.height],
      zIndex: [getComputedStyle(loader).zIndex, getComputedStyle(panel).zIndex],
      covered,
      atTop: window.scrollY === 0,
      panelOpaque: getComputedStyle(panel).backgroundColor,
      dotsInPanel: dots.top >= p.top && dots.bottom <= p.bottom && dots.left >= p.left && dots.right <= p.right,
      textBelowDots: document.getElementById('progressText').getBoundingClientRect().top >= dots.bottom,
    };
  });
  const expectedLayers = {
    overlay: ['fixed', '100', 'rgba(255, 255, 255, 0.5)', '800px', '600px'],
    zIndex: ['110', '105'],
    covered: [],
    atTop: true,
    panelOpaque: 'rgb(255, 255, 255)',
    dotsInPanel: true,
    textBelowDots: true,
  };

  for (const c of [
    { name: 'the first entry', open: false, button: '#recommended a >> nth=0', shot: 'page-busy-panel.png' },
    { name: 'an entry of the other section, scrolled to', open: true, button: '#other a >> text=/^Install/ >> nth=-1', shot: 'page-busy-panel-other.png' },
  ]) {
    test(`the panel and the dots cover no control, for ${c.name}`, async () => {
      const { page: busy, settle } = await browser.open(assemble(sample()), { hold: ['pb_runSetup'] });
      await busy.setViewportSize({ width: 800, height: 600 });
      if (c.open) await busy.click('#switch');
      const before = await busy.evaluate(() => document.getElementById('list').getBoundingClientRect().top);
      await busy.locator(c.button).scrollIntoViewIfNeeded();
      await busy.click(c.button);
      // The longest text: the figures may take the panel to another line.
      await busy.evaluate(() => setupProgress(0, 1258291, 5242880));
      await screenshot(busy, c.shot);
      assert.deepEqual(await layers(busy), expectedLayers);
      await settle('pb_runSetup');
      assert.deepEqual(await busy.evaluate(() => [
        document.getElementById('list').getBoundingClientRect().top + window.scrollY,
        getComputedStyle(document.documentElement).overflow,
        document.activeElement.textContent,
      ]), [before, 'visible', await busy.locator(c.button).textContent()]);
      await busy.close();
    });
  }
});
