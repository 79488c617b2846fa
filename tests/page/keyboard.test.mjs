// The page by keys alone: the order Tab follows, Enter and Space on each kind
// of control, the switch's state, and a setup started, watched and cancelled
// without a mouse.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { assemble, cleanUp, screenshot, startBrowser } from './harness.mjs';

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser.close(); cleanUp(); });

const url = {
  quillbox: 'https://packages.tolvane.de/quillbox/setup64.exe',
  quillboxInfo: 'https://www.tolvane.de/quillbox/64',
  classic64: 'https://packages.tolvane.de/outlook/setup64.exe',
  classic32: 'https://packages.tolvane.de/outlook/setup32.exe',
  classicInfo64: 'https://www.tolvane.de/outlook/64',
  classicInfo32: 'https://www.tolvane.de/outlook/32',
  notes: 'https://www.tolvane.de/notes',
};
// Nothing found: quillbox alone is recommended, the add-in waits in the
// collapsed section with a link in its description.
const list = {
  quillbox: {
    name: 'quillbox',
    windows: { description: { EN: 'The standalone program.' }, 64: [{ url: url.quillbox, link: url.quillboxInfo }] },
  },
  OLClassicAddIn: {
    name: 'quillbox <i>for</i>\n Outlook (classic)',
    windows: {
      description: { EN: `The add-in; see the <a href="${url.notes}">notes</a>.` },
      32: [{ url: url.classic32, link: url.classicInfo32 }],
      64: [{ url: url.classic64, link: url.classicInfo64 }],
    },
  },
};
const recommendedControls = ['Install ', 'Open setup information ', '▽ Show more options'];
const otherControls = ['notes', 'Install 64 Bit', 'Install 32 Bit', 'Open setup information 64 Bit',
  'Open setup information 32 Bit'];

const focused = (page) => page.evaluate(() => {
  const e = document.activeElement;
  return e === document.body || !e ? null : e.id === 'cancelSetup' ? 'Cancel' : e.textContent;
});
const calledWith = async (calls, name) => (await calls()).filter((c) => c.name === name).map((c) => c.args);

async function tabs(page, count, key = 'Tab') {
  const seen = [];
  for (let i = 0; i < count; i++) {
    await page.keyboard.press(key);
    seen.push(await focused(page));
  }
  return seen;
}

describe('Tab order', () => {
  const cases = [
    { name: 'with the other section collapsed its controls are skipped', open: false,
      order: recommendedControls },
    { name: 'with the other section open its controls follow the switch', open: true,
      order: [recommendedControls[0], recommendedControls[1], '△ Show fewer options', ...otherControls] },
  ];
  for (const c of cases) {
    test(`${c.name}; Tab and Shift+Tab go round`, async () => {
      const { page } = await browser.open(assemble(list));
      if (c.open) {
        await page.click('#switch');
        await page.evaluate(() => document.activeElement.blur());
      }
      const n = c.order.length;
      assert.deepEqual(await tabs(page, n + 2), [...c.order, c.order[0], c.order[1]]);
      assert.deepEqual(await tabs(page, n + 1, 'Shift+Tab'), [c.order[0], ...c.order.slice().reverse()]);
      await page.close();
    });
  }

  test('every install and information button and the switch is a button named by its text', async () => {
    const { page } = await browser.open(assemble(list));
    await page.click('#switch');
    const controls = await page.evaluate(() => [...document.querySelectorAll('#list td > a, #switch')].map((a) => ({
      tag: a.tagName, role: a.getAttribute('role'), tabIndex: a.tabIndex, name: a.textContent.trim(),
    })));
    assert.equal(controls.length, 7);
    for (const control of controls) {
      assert.deepEqual([control.tag, control.role, control.tabIndex], ['A', 'button', 0], control.name);
      // The accessibility tree gives each exactly this name and role.
      assert.equal(await page.getByRole('button', { name: control.name, exact: true }).count(), 1, control.name);
    }
    await page.close();
  });
});

describe('Enter and Space', () => {
  // Each kind of control, reached by Tab from the top of the page with the
  // other section open, and what one key press on it does.
  const controls = [
    { name: 'an install button', tabs: 4, keys: ['Enter', ' '], call: ['pb_runSetup', url.classic64] },
    { name: 'an information button', tabs: 6, keys: ['Enter', ' '], call: ['pb_openUrl', url.classicInfo64] },
    { name: 'a link in a description', tabs: 3, keys: ['Enter'], call: ['pb_openUrl', url.notes] },
    { name: 'the switch', tabs: 2, keys: ['Enter', ' '], closes: true },
  ];
  for (const c of controls) {
    for (const key of c.keys) {
      test(`${key === ' ' ? 'Space' : key} on ${c.name} acts once, as a click does`, async () => {
        const { page, calls } = await browser.open(assemble(list), { hold: ['pb_runSetup'] });
        await page.click('#switch');
        await page.evaluate(() => document.activeElement.blur());
        const scroll = await page.evaluate(() => window.scrollY);
        await tabs(page, c.tabs + 1);
        await page.keyboard.press(key === ' ' ? 'Space' : key);
        if (c.call) {
          const [name, sent] = c.call;
          assert.deepEqual(await calledWith(calls, name), [[sent]]);
        } else {
          assert.equal(await page.locator('#switch').textContent(), '▽ Show more options');
          assert.equal(await page.locator('#other').evaluate((e) => getComputedStyle(e).height), '0px');
        }
        // Space does not scroll the page as well.
        if (!c.call || c.call[0] !== 'pb_runSetup') {
          assert.equal(await page.evaluate(() => window.scrollY), scroll);
        }
        await page.close();
      });
    }
  }
});

describe('the switch by keys', () => {
  const expanded = (page) => page.evaluate(() => ({
    expanded: document.getElementById('switch').getAttribute('aria-expanded'),
    inert: document.getElementById('other').inert,
  }));

  test('says whether the other section is open, and keeps it out of reach while closed', async () => {
    const { page } = await browser.open(assemble(list));
    assert.deepEqual(await expanded(page), { expanded: 'false', inert: true });
    await tabs(page, 3);
    for (const [key, state] of [['Enter', 'true'], ['Space', 'false'], ['Enter', 'true'], ['Enter', 'false']]) {
      await page.keyboard.press(key);
      assert.deepEqual(await expanded(page), { expanded: state, inert: state === 'false' }, key);
    }
    await page.close();
  });

  test('with an empty other section every press opens it again', async () => {
    const { page } = await browser.open(assemble({ quillbox: list.quillbox }));
    await tabs(page, 3);
    for (let i = 0; i < 3; i++) {
      await page.keyboard.press(i % 2 ? 'Space' : 'Enter');
      assert.deepEqual(await expanded(page), { expanded: 'true', inert: false });
      assert.equal(await page.locator('#switch').textContent(), '△ Show fewer options');
    }
    await page.close();
  });
});

describe('a setup by keys', () => {
  const held = (page) => page.evaluate(() => ({
    inert: [...document.body.children].filter((e) => e.inert).map((e) => e.id || e.tagName),
    panel: getComputedStyle(document.getElementById('setupProgress')).display,
  }));

  for (const key of ['Enter', 'Space', 'Escape']) {
    test(`focus waits on Cancel, stays in the panel, ${key} cancels, and focus returns`, async () => {
      const { page, calls, settle } = await browser.open(assemble(list), { hold: ['pb_runSetup'] });
      await tabs(page, 1);
      await page.keyboard.press('Enter');
      assert.deepEqual(await calledWith(calls, 'pb_runSetup'), [[url.quillbox]]);
      assert.equal(await focused(page), 'Cancel');
      assert.deepEqual(await held(page), { inert: ['H1', 'P', 'list'], panel: 'block' });
      // Neither Tab nor Shift+Tab leaves the panel, and the page behind
      // cannot take the focus.
      assert.deepEqual(await tabs(page, 3), ['Cancel', 'Cancel', 'Cancel']);
      assert.deepEqual(await tabs(page, 2, 'Shift+Tab'), ['Cancel', 'Cancel']);
      await page.evaluate(() => document.querySelector('#recommended a').focus());
      assert.equal(await focused(page), 'Cancel');
      await page.keyboard.press(key);
      assert.deepEqual(await calledWith(calls, 'pb_cancelSetup'), [[]]);
      assert.deepEqual(await calledWith(calls, 'pb_runSetup'), [[url.quillbox]], 'the key started nothing more');
      await settle('pb_runSetup');
      assert.equal(await focused(page), 'Install ');
      assert.deepEqual(await held(page), { inert: [], panel: 'none' });
      await page.close();
    });
  }

  test('the panel names the setup and the bar carries the value', async () => {
    const { page, settle } = await browser.open(assemble(list), { hold: ['pb_runSetup'] });
    await page.click('#switch');
    await page.evaluate(() => document.activeElement.blur());
    await tabs(page, 5);
    assert.equal(await focused(page), 'Install 64 Bit');
    await page.keyboard.press('Enter');
    const shown = () => page.evaluate(() => {
      const bar = document.getElementById('progressBar');
      return {
        text: document.getElementById('progressText').textContent,
        role: bar.getAttribute('role'),
        value: bar.getAttribute('aria-valuenow'),
        range: [bar.getAttribute('aria-valuemin'), bar.getAttribute('aria-valuemax')],
      };
    });
    const name = 'quillbox for Outlook (classic) 64 Bit';
    const steps = [
      { figures: null, text: `Downloading ${name}`, value: null },
      { figures: [0, 1258292, 5242880], text: `Downloading ${name} – 1.2\u00A0MB / 5\u00A0MB (24\u00A0%)`, value: '24' },
      { figures: [0, 5242880, 5242880], text: `Downloading ${name} – 5\u00A0MB / 5\u00A0MB (100\u00A0%)`, value: '100' },
      { figures: [0, 2048, -1], text: `Downloading ${name} – 2\u00A0KB`, value: null },
      { figures: [1, 0, 0], text: `Checking the signature – ${name}`, value: null },
    ];
    for (const step of steps) {
      if (step.figures) await page.evaluate((f) => setupProgress(...f), step.figures);
      assert.deepEqual(await shown(page), { text: step.text, role: 'progressbar', value: step.value, range: ['0', '100'] });
      assert.equal(await page.getByRole('progressbar', { name: step.text.split(' – ')[0] }).count(), 1);
    }
    await screenshot(page, 'page-busy-keys.png');
    await settle('pb_runSetup');
    assert.equal(await focused(page), 'Install 64 Bit');
    await page.close();
  });

  test('the status is spoken when the state changes, at most every five seconds', async () => {
    const { page, settle } = await browser.open(assemble(list), { hold: ['pb_runSetup'], clock: true });
    const spoken = () => page.evaluate(() => {
      const status = document.getElementById('progressStatus');
      return [status.getAttribute('aria-live'), status.textContent];
    });
    await page.clock.pauseAt(Date.now() + 1000);
    await page.locator('#recommended a >> nth=0').focus();
    await page.keyboard.press('Enter');
    await page.clock.runFor(1);
    assert.deepEqual(await spoken(), ['polite', 'Downloading quillbox 64 Bit']);
    // The figures change every few hundred ms: none of them is read out.
    for (let i = 1; i <= 10; i++) {
      await page.evaluate((n) => setupProgress(0, n * 1048576, 20971520), i);
      await page.clock.runFor(400);
      assert.deepEqual(await spoken(), ['polite', 'Downloading quillbox 64 Bit'], `after ${i * 400} ms`);
    }
    // A retry is a new state: read out once five seconds have passed since
    // the last reading, and its countdown is not read again.
    await page.evaluate(() => setupProgress(0, 10485760, 20971520, 4, 2, 6, 0));
    await page.clock.runFor(900);
    assert.equal((await spoken())[1], 'Downloading quillbox 64 Bit');
    await page.clock.runFor(200);
    const retry = 'Downloading quillbox 64 Bit – 10\u00A0MB / 20\u00A0MB (50\u00A0%) · ' +
      'Connection lost. Trying again in 4\u00A0s (attempt 2 of 6)';
    assert.equal((await spoken())[1], retry);
    await page.evaluate(() => setupProgress(0, 10485760, 20971520, 3, 2, 6, 0));
    await page.clock.runFor(6000);
    assert.equal((await spoken())[1], retry);
    await page.evaluate(() => setupProgress(1, 0, 0));
    await page.clock.runFor(1);
    assert.equal((await spoken())[1], 'Checking the signature – quillbox 64 Bit');
    await page.clock.resume();
    await settle('pb_runSetup');
    assert.equal((await spoken())[1], '');
    await page.close();
  });
});

// WCAG's relative luminance and contrast ratio of two computed colours.
function luminance(colour) {
  const [r, g, b] = colour.match(/[\d.]+/g).slice(0, 3).map((v) => {
    const c = Number(v) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
const contrast = (a, b) => {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
};

describe('the focus ring', () => {
  test('shows on every kind of control with at least 3:1 against the control and what lies around it', async () => {
    // Outlook classic 64 found: its buttons green, the others blue-grey.
    const { page, settle } = await browser.open(assemble(list), { found: ['pb_isOutlookClassic64'], hold: ['pb_runSetup'] });
    const ring = () => page.evaluate(() => {
      const e = document.activeElement;
      const style = getComputedStyle(e);
      let around = e.parentElement;
      while (getComputedStyle(around).backgroundColor === 'rgba(0, 0, 0, 0)') around = around.parentElement;
      return {
        name: e.textContent,
        outline: [style.outlineStyle, parseFloat(style.outlineWidth)],
        colours: [style.outlineColor, style.backgroundColor, getComputedStyle(around).backgroundColor],
      };
    });
    const seen = [];
    const check = async () => {
      const r = await ring();
      seen.push(r.name);
      assert.equal(r.outline[0], 'solid', r.name);
      assert.ok(r.outline[1] >= 2, `${r.name}: ${r.outline[1]}px`);
      const [outline, ...neighbours] = r.colours;
      // The hover colours too: the pointer may rest on a focused button.
      for (const colour of [...neighbours, 'rgb(165, 193, 249)', 'rgb(155, 224, 90)']) {
        assert.ok(contrast(outline, colour) >= 3, `${r.name}: ${outline} on ${colour}`);
      }
    };
    await page.keyboard.press('Tab');
    await check();  // a link in a description, on a pale green entry
    await page.keyboard.press('Tab');
    await check();  // a green button on a pale green entry
    for (let i = 0; i < 4; i++) await page.keyboard.press('Tab');
    await check();  // the switch on the page
    await page.keyboard.press('Enter');
    await page.keyboard.press('Tab');
    await check();  // a blue-grey button on a grey entry
    await screenshot(page, 'page-focus-ring.png');
    await page.keyboard.press('Enter');
    await check();  // Cancel on the panel
    assert.deepEqual(seen, ['notes', 'Install 64 Bit', '▽ Show more options', 'Install ', 'Cancel']);
    await settle('pb_runSetup');
    await page.close();
  });
});
