// The page stays whatever its names and descriptions do: links activated by
// any button or key, image maps, forms, scripts that set the location or
// open windows, drops. Web and mail addresses reach pb_openUrl instead.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { assemble, cleanUp, startBrowser } from './harness.mjs';

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser.close(); cleanUp(); });

const web = 'https://www.tolvane.de/notes';
const local = 'file:///etc/hostname';
const pixel = 'data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==';

// A product whose name and description hold the markup under test.
const listWith = (name, description) => ({
  quillbox: {
    name,
    windows: { description: { EN: description }, 64: [{ url: 'https://packages.tolvane.de/q.exe' }] },
  },
});

// Opens the page, does what the case does, and checks that the window still
// shows the same document, that nothing was loaded and no tab opened, and
// which addresses reached pb_openUrl.
async function expectStays(list, act, sent) {
  const { page, calls, requests, errors } = await browser.open(assemble(list));
  const url = page.url();
  const pages = browser.openPages();
  await page.evaluate(() => { window.__stays = true; });
  await act(page);
  // One more round trip through the page, so a navigation started by the
  // action would have replaced the document.
  await page.evaluate(() => new Promise((done) => setTimeout(done, 0)));
  assert.equal(await page.evaluate(() => window.__stays), true);
  assert.equal(page.url(), url);
  assert.equal(browser.openPages(), pages);
  assert.deepEqual(requests, []);
  assert.deepEqual((await calls()).filter((c) => c.name === 'pb_openUrl').map((c) => c.args), sent.map((u) => [u]));
  assert.deepEqual(errors, []);
  await page.close();
}

describe('links activated otherwise than by a click', () => {
  const description = (href) => `See <a href="${href}" id="link">notes</a>.`;
  const ways = [
    { name: 'a middle click', act: (page) => page.click('#link', { button: 'middle' }) },
    { name: 'a click with Control', act: (page) => page.click('#link', { modifiers: ['Control'] }) },
    { name: 'a click with Shift', act: (page) => page.click('#link', { modifiers: ['Shift'] }) },
    { name: 'Enter', act: async (page) => { await page.focus('#link'); await page.keyboard.press('Enter'); } },
    { name: 'Shift+Enter', act: async (page) => { await page.focus('#link'); await page.keyboard.press('Shift+Enter'); } },
  ];
  for (const way of ways) {
    test(`${way.name} on a web link sends it to pb_openUrl`, async () => {
      await expectStays(listWith('q', description(web)), way.act, [web]);
    });
    test(`${way.name} on a file link goes nowhere`, async () => {
      await expectStays(listWith('q', description(local)), way.act, []);
    });
  }

  test('a right click on a link goes nowhere', async () => {
    await expectStays(listWith('q', description(web)), (page) => page.click('#link', { button: 'right' }), []);
  });

  test('a relative link goes nowhere', async () => {
    await expectStays(listWith('q', description('other.html')), (page) => page.click('#link'), []);
  });
});

describe('image maps and forms', () => {
  const map = (href) => `<img src="${pixel}" usemap="#m" width="100" height="40" id="img">`
    + `<map name="m"><area shape="rect" coords="0,0,100,40" href="${href}" id="area"></map>`;

  test('an image-map area with a web address sends it to pb_openUrl', async () => {
    await expectStays(listWith('q', map(web)), (page) => page.click('#img'), [web]);
  });

  test('an image-map area with a file address goes nowhere', async () => {
    await expectStays(listWith('q', map(local)), (page) => page.click('#img'), []);
  });

  const form = `<form action="${web}" method="get" id="form"><input name="q" value="1" id="field">`
    + '<button type="submit" id="send">Send</button></form>';
  const submits = [
    { name: 'its button', act: (page) => page.click('#send') },
    { name: 'Enter in its field', act: async (page) => { await page.focus('#field'); await page.keyboard.press('Enter'); } },
    { name: 'a script', act: (page) => page.evaluate(() => document.getElementById('form').submit()) },
  ];
  for (const way of submits) {
    test(`a form submitted by ${way.name} goes nowhere`, async () => {
      await expectStays(listWith('q', form), way.act, []);
    });
  }
});

describe('scripts in names', () => {
  // innerHTML runs no script element, but an event handler attribute runs.
  const running = (code) => `q<img src="x-missing.png" onerror="${code}; window.__ran = true">`;
  const ran = (page) => page.waitForFunction(() => window.__ran === true);
  const cases = [
    { name: 'setting location to a web address', code: `location = '${web}'`, sent: [web] },
    { name: 'setting location.href to a file', code: `location.href = '${local}'`, sent: [] },
    { name: 'calling location.assign', code: `location.assign('${web}')`, sent: [web] },
    { name: 'calling window.open with a web address', code: `window.__opened = window.open('${web}')`, sent: [web] },
    { name: 'calling window.open with a file', code: `window.__opened = window.open('${local}', '_blank')`, sent: [] },
    { name: 'calling window.open without an address', code: 'window.__opened = window.open()', sent: [] },
    { name: 'replacing window.open first', code: `window.open = null; window.__opened = window.open('${web}')`, sent: [web] },
  ];
  for (const c of cases) {
    test(`${c.name}: the page stays`, async () => {
      await expectStays(listWith(running(c.code), 'd'), async (page) => {
        await ran(page);
        if (c.code.includes('window.open')) assert.equal(await page.evaluate(() => window.__opened), null);
      }, c.sent);
    });
  }
});

describe('drops', () => {
  // A drop as the browser delivers one, with the data of a dragged link or file.
  const drop = (data) => (page) => page.evaluate((d) => {
    const transfer = new DataTransfer();
    for (const [type, value] of Object.entries(d)) transfer.setData(type, value);
    const target = document.querySelector('.entryDesc');
    const over = new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: transfer });
    target.dispatchEvent(over);
    const event = new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: transfer });
    target.dispatchEvent(event);
    window.__dropPrevented = over.defaultPrevented && event.defaultPrevented;
  }, data);
  const cases = [
    { name: 'a web link', data: { 'text/uri-list': `# dragged\r\n${web}\r\n`, 'text/plain': web }, sent: [web] },
    { name: 'a file', data: { 'text/uri-list': local }, sent: [] },
    { name: 'plain text', data: { 'text/plain': web }, sent: [] },
  ];
  for (const c of cases) {
    test(`a drop of ${c.name} is refused`, async () => {
      await expectStays(listWith('q', 'd'), async (page) => {
        await drop(c.data)(page);
        assert.equal(await page.evaluate(() => window.__dropPrevented), true);
      }, c.sent);
    });
  }
});
