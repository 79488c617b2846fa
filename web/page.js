// The selection page: asks the native detectors which mail clients are
// installed, recommends the products that fit them and renders one entry per
// offered product, with buttons that start a setup or open its information.

async function isOutlookClassic32() {
  var reply = await window.pb_isOutlookClassic32();
  return !!(reply && reply.found);
}

async function isOutlookClassic64() {
  var reply = await window.pb_isOutlookClassic64();
  return !!(reply && reply.found);
}

async function isThunderbird() {
  var reply = await window.pb_isThunderbird();
  return !!(reply && reply.found);
}

async function isOutlookNew() {
  var reply = await window.pb_isOutlookNew();
  return !!(reply && reply.found);
}

async function openUrl(url) {
  await window.pb_openUrl(url);
}

// The overlay keeps clicks on the page from starting more while a setup
// downloads and is checked; the window goes on serving meanwhile and reports
// the progress through setupProgress, and the Cancel button in the panel
// ends the request. Meanwhile the page behind is inert, so neither Tab nor a
// screen reader reaches it, and the focus waits on Cancel until it returns to
// the button that started the setup. A rejected call leaves the overlay in
// place. origin, when a button started the setup: that button and the
// bitness of its setup.
async function runSetup(url, origin) {
  _setupName = origin ? _setupNameOf(origin) : '';
  _flow = _newFlow();
  $('#three-circle-loader').css('display', 'block');
  createOverlay();
  _holdPage(true);
  _showProgress(_downloadingWhat(), '', null, 'download');
  $('#setupProgress').css('display', 'block');
  _makeRoom(true);
  document.getElementById('cancelSetup').focus();
  await window.pb_runSetup(url);
  $('#setupProgress').css('display', 'none');
  _silence();
  removeOverlay();
  $('#three-circle-loader').css('display', 'none');
  _makeRoom(false);
  _holdPage(false);
  if (origin && origin.button) {
    origin.button.focus();
  }
}

function cancelSetup() {
  window.pb_cancelSetup();
}

// What is loading, as plain text: the entry's title (HTML from the list) and
// the bitness of the setup.
var _setupName = '';

function _setupNameOf(origin) {
  var entry = origin.button.parentNode;
  var title = entry && entry.querySelector('.entryTitle');
  var text = title ? title.textContent.replace(/\s+/g, ' ').trim() : '';
  return (text + ' ' + origin.bitness).trim();
}

// Called by the native side: phase 0 while downloading (received bytes of
// total, -1 when the server announced no size), phase 1 while the signature
// is checked. While a further attempt waits: the seconds until it starts
// (else -1), its number and the most there can be; and how often the
// server has sent the whole file again.
function setupProgress(phase, received, total, retryIn, attempt, attempts, startOvers) {
  if (phase === 1) {
    _showProgress(translate('checking') + (_setupName ? ' – ' + _setupName : ''), '', null, 'checking');
    return;
  }
  var now = Date.now();
  var flow = _flow;
  var retrying = typeof retryIn === 'number' && retryIn >= 0;
  if (received !== flow.received || (flow.retrying && !retrying)) {
    // Data came, or a further attempt has just started: the wait for the
    // server counts from here.
    flow.lastData = now;
  }
  if (received < flow.received) {
    flow.samples = [];
  }
  flow.received = received;
  flow.retrying = retrying;
  if ((startOvers || 0) > flow.startOvers) {
    flow.startOvers = startOvers;
    flow.startedOverAt = now;
  }
  flow.samples.push({ t: now, r: received });
  while (flow.samples.length > 2 && now - flow.samples[1].t >= _speedWindow) {
    flow.samples.shift();
  }

  var figures = (_setupName ? ' – ' : ' ') + _formatBytes(received);
  var percent = null;
  if (total > 0) {
    percent = Math.min(100, Math.floor(received * 100 / total));
    // No-break spaces: a figure never wraps apart from its unit or sign.
    figures += ' / ' + _formatBytes(total) + ' (' + percent + '\u00A0%)';
  }
  var state = 'download';
  var note = '';
  if (retrying) {
    state = 'retry';
    note = _fill('retrying', { time: _duration(retryIn), n: attempt, m: attempts });
  } else if (now - flow.startedOverAt < _startedOverShown) {
    state = 'over';
    note = translate('startedOver');
  } else if (now - flow.lastData >= _waitingAfter) {
    state = 'waiting';
    note = _fill('waitingServer', { time: _duration(Math.floor((now - flow.lastData) / 1000)) });
  } else {
    note = _pace(received, total);
  }
  _showProgress(_downloadingWhat(), figures + (note ? ' · ' + note : ''), percent, state);
}

// How the download goes, as the panel tells it: the speed over the last few
// seconds, when to show that the server is silent, and how long the note of
// a start-over stays.
var _speedWindow = 5000;
var _waitingAfter = 5000;
var _startedOverShown = 8000;
var _flow = _newFlow();

function _newFlow() {
  return { received: 0, lastData: Date.now(), retrying: false, samples: [], startOvers: 0, startedOverAt: -Infinity };
}

// The speed and the time left, once a second of data shows them.
function _pace(received, total) {
  var samples = _flow.samples;
  var first = samples[0];
  var last = samples[samples.length - 1];
  var seconds = (last.t - first.t) / 1000;
  if (seconds < 1 || last.r <= first.r) {
    return '';
  }
  var speed = (last.r - first.r) / seconds;
  var text = _fill('perSecond', { size: _formatBytes(speed) });
  if (total > 0 && received < total) {
    text += ' · ' + _fill('timeLeft', { time: _duration(Math.ceil((total - received) / speed)) });
  }
  return text;
}

// Seconds up to a minute and a half, minutes beyond.
function _duration(seconds) {
  return seconds < 90 ? seconds + '\u00A0s' : Math.round(seconds / 60) + '\u00A0min';
}

// A text of the page's language with its values put in as plain text.
function _fill(key, values) {
  var text = translate(key);
  Object.keys(values).forEach(function (name) {
    text = text.split('{' + name + '}').join(String(values[name]));
  });
  return text;
}

// What downloads, in the word order of the page's language. The name is
// plain text, shown as text. French elides "de" before a vowel
// ("Téléchargement d’Outlook").
function _downloadingWhat() {
  if (!_setupName) {
    return translate('downloading');
  }
  var text = _fill('downloadingName', { name: _setupName });
  if (locale === 'fr' && /^[aeiouyàâäéèêëîïôöùûü]/i.test(_setupName)) {
    text = text.replace('de ' + _setupName, 'd\u2019' + _setupName);
  }
  return text;
}

// The panel's text in two parts (the first names the bar), the bar (a
// percentage, or null while the end is unknown) and the state, which the
// status speaks when it changes.
function _showProgress(what, figures, percent, state) {
  $('#progressWhat').text(what);
  $('#progressFigures').text(figures);
  var bar = document.getElementById('progressBar');
  if (percent === null) {
    bar.removeAttribute('aria-valuenow');
    bar.classList.add('indeterminate');
    $('#progressFill').css('width', '');
  } else {
    bar.setAttribute('aria-valuenow', String(percent));
    bar.classList.remove('indeterminate');
    $('#progressFill').css('width', percent + '%');
  }
  if (state !== _spoken.state) {
    _spoken.state = state;
    _announce(what + figures);
  }
  // A longer text may take another line, and the panel grows with it.
  if ($('#setupProgress').css('display') === 'block') {
    _makeRoom(true);
  }
}

// A screen reader hears the status when the state of the work changes
// (downloading, waiting for the server, a retry, a start-over, the check),
// not with every figure, and at most every few seconds: each reading would
// cut off the one before.
var _spokenEvery = 5000;
var _spoken = { last: -Infinity, timer: null, text: '', state: '' };

function _announce(text) {
  _spoken.text = text;
  if (_spoken.timer !== null) {
    return;
  }
  var wait = Math.max(0, _spoken.last + _spokenEvery - Date.now());
  _spoken.timer = setTimeout(function () {
    _spoken.timer = null;
    _spoken.last = Date.now();
    $('#progressStatus').text(_spoken.text);
  }, wait);
}

function _silence() {
  clearTimeout(_spoken.timer);
  _spoken.timer = null;
  _spoken.state = '';
  $('#progressStatus').text('');
}

// Everything but the progress panel, its status and the overlay.
function _holdPage(hold) {
  var keep = ['setupProgress', 'progressStatus', 'fullPageOverlay'];
  Array.prototype.forEach.call(document.body.children, function (element) {
    if (keep.indexOf(element.id) !== -1) {
      return;
    }
    if (hold) {
      element.setAttribute('inert', '');
    } else {
      element.removeAttribute('inert');
    }
  });
}

// The panel and the busy dots stand where the page has its first entries:
// while a setup runs, the list moves down below the panel and the page stays
// at its top, so that they cover none of its controls (the page is inert
// meanwhile, and scrolling would only bring them under the panel).
function _makeRoom(make) {
  var list = document.getElementById('list');
  list.style.marginTop = '';
  if (!make) {
    document.documentElement.style.overflow = '';
    window.removeEventListener('resize', _roomAgain);
    return;
  }
  document.documentElement.style.overflow = 'hidden';
  window.scrollTo(0, 0);
  var room = document.getElementById('setupProgress').getBoundingClientRect().bottom + 12 -
    list.getBoundingClientRect().top;
  list.style.marginTop = Math.max(0, Math.ceil(room)) + 'px';
  window.addEventListener('resize', _roomAgain);
}

function _roomAgain() {
  _makeRoom(true);
}

function _setupRunning() {
  return document.getElementById('fullPageOverlay') !== null;
}

function _formatBytes(bytes) {
  var megabytes = bytes >= 1048576;
  var value = megabytes ? bytes / 1048576 : Math.ceil(bytes / 1024);
  return value.toLocaleString(locale, { maximumFractionDigits: 1 }) + '\u00A0' +
    translate(megabytes ? 'megabytes' : 'kilobytes');
}

function createOverlay() {
  $('body').append('<div id="fullPageOverlay"></div>');
}

function removeOverlay() {
  $('#fullPageOverlay').remove();
}

function openClose() {
  // An empty section stays 0px high when opened, so it opens again on every
  // click.
  if ($('#other').css('height') === '0px') {
    $('#other').css('height', 'auto');
    $('#switch').text(translate('main-switch-off'));
    _otherShown(true);
  } else {
    $('#other').css('height', 0);
    $('#switch').text(translate('main-switch'));
    _otherShown(false);
  }
}

// A collapsed section keeps its controls out of the Tab order and away from
// screen readers: they cannot be seen.
function _otherShown(shown) {
  var other = document.getElementById('other');
  $('#switch').attr('aria-expanded', shown ? 'true' : 'false');
  if (shown) {
    other.removeAttribute('inert');
  } else {
    other.setAttribute('inert', '');
  }
}

// The first element of a setup array, or an empty object.
function _firstSetup(setups) {
  return (setups && setups[0]) || {};
}

function _setupUrl(value) {
  return value ? String(value) : '';
}

// URLs never become script or markup text: the handler holds the URL itself,
// so quotes or markup in it reach the bridge as they are.
// The buttons stay a elements, made focusable and announced as buttons;
// _answerKeys gives them a button's keys.
function _button(recommended, label, action, url, bitness) {
  var button = $('<a></a>');
  button.attr('class', recommended ? 'recommended' : '');
  button.attr('tabindex', '0');
  button.attr('role', 'button');
  button.html(label);
  button.on('click', function () {
    action(url, { button: this, bitness: bitness });
  });
  return button;
}

function _htmlBlock(className, html) {
  var block = $('<div></div>');
  block.attr('class', className);
  block.html(html);
  return block;
}

async function fillList() {
  $('#recommended').empty();
  $('#other').empty();

  var standalone = !(await isOutlookClassic32() || await isOutlookClassic64() ||
                     await isThunderbird() || await isOutlookNew());

  var products = {};
  products['quillbox'] = { '32': standalone, '64': standalone };
  products['OLClassicAddIn'] = { '32': await isOutlookClassic32(), '64': await isOutlookClassic64() };
  products['OLNewAddIn'] = { '32': false, '64': await isOutlookNew() };
  products['TBAddIn'] = { '32': false, '64': await isThunderbird() };

  var pageLanguage = typeof selectedLanguage !== 'undefined'
    ? selectedLanguage.toUpperCase()
    : _transSupportedOrDefault(_transBrowserLocales(true)).toUpperCase();

  Object.keys(products).forEach(function (key) {
    var product = updates[key];
    if (!product) {
      return;
    }
    var flags = products[key];
    var windows = product.windows || {};
    var descriptions = windows.description || {};
    var title = product.name || '?';
    var description = descriptions[pageLanguage] || '?';
    var setup32 = _firstSetup(windows['32']);
    var setup64 = _firstSetup(windows['64']);
    var url32 = _setupUrl(setup32.url);
    var url64 = _setupUrl(setup64.url);
    var link32 = _setupUrl(setup32.link);
    var link64 = _setupUrl(setup64.link);

    var mentionBitness = url32 !== '' && url64 !== '';
    var suffix32 = mentionBitness ? '32 Bit' : '';
    var suffix64 = mentionBitness ? '64 Bit' : '';

    var buttons = [];
    if (url64 !== '') {
      buttons.push(_button(flags['64'], translate('install') + ' ' + suffix64, runSetup, url64, '64 Bit'));
    }
    if (url32 !== '') {
      buttons.push(_button(flags['32'], translate('install') + ' ' + suffix32, runSetup, url32, '32 Bit'));
    }
    if (link64 !== '') {
      buttons.push(_button(flags['64'], translate('setupInfo') + ' ' + suffix64, openUrl, link64, '64 Bit'));
    }
    if (link32 !== '') {
      buttons.push(_button(flags['32'], translate('setupInfo') + ' ' + suffix32, openUrl, link32, '32 Bit'));
    }
    if (buttons.length === 0) {
      return;
    }

    var recommended = flags['32'] || flags['64'];
    var entry = $('<td></td>');
    entry.attr('class', 'entry ' + (recommended ? 'recommended' : ''));
    entry.attr('id', '');
    entry.append(_htmlBlock('entryTitle', title));
    if (recommended) {
      entry.append($.parseHTML(translate('recommended')));
    }
    entry.append(_htmlBlock('entryDesc', description));
    buttons.forEach(function (button) {
      entry.append(button);
    });
    $(recommended ? '#recommended' : '#other').append(entry);
  });
}

function main() {
  fillList();
}

// The window only ever shows this page. Names and descriptions are HTML from
// the update list, and a link in them, a form, a script or a drop would
// otherwise take the window away from the page, with no way back, to a page
// that still has the bridge. Web and mail addresses go to the default browser
// instead; anything else goes nowhere. Where the engine lets it, the native
// side refuses navigations as well; the page does not ask in the first place.

function _openableAddress(address) {
  return typeof address === 'string' && /^(https?:\/\/|mailto:)/i.test(address);
}

function _openElsewhere(address) {
  if (_openableAddress(address)) {
    openUrl(address);
  }
}

// The link (a or area with an address) that an event concerns, if any.
function _linkOf(event) {
  var target = event.target;
  var element = target && target.nodeType === 1 ? target : target && target.parentElement;
  return element && element.closest ? element.closest('a[href], area[href]') : null;
}

function _keepLink(event) {
  var link = _linkOf(event);
  if (!link) {
    return;
  }
  event.preventDefault();
  // Only the main button and the middle button open a link; the others
  // (a right click, a back button) just stay on the page.
  if (event.button === 0 || event.button === 1) {
    _openElsewhere(link.getAttribute('href'));
  }
}

function _keepLinkOnEnter(event) {
  // Enter on a focused link makes the browser click it, and with Shift or
  // Control open it in a new window; the page opens it itself.
  if (event.key !== 'Enter') {
    return;
  }
  var link = _linkOf(event);
  if (link) {
    event.preventDefault();
    _openElsewhere(link.getAttribute('href'));
  }
}

function _keepDrop(event) {
  event.preventDefault();
  if (event.type !== 'drop' || !event.dataTransfer) {
    return;
  }
  var dropped = (event.dataTransfer.getData('text/uri-list') || '').split(/\r?\n/).filter(function (line) {
    return line !== '' && line.charAt(0) !== '#';
  });
  if (dropped.length > 0) {
    _openElsewhere(dropped[0]);
  }
}

function _keepNavigation(event) {
  // Scripts setting the location, where the browser lets the page see it.
  if (event.cancelable && !event.hashChange && event.navigationType !== 'traverse') {
    event.preventDefault();
    // A form that a script submits is not a link: it goes nowhere.
    if (!event.formData) {
      _openElsewhere(event.destination && event.destination.url);
    }
  }
}

function _guardPage() {
  document.addEventListener('click', _keepLink, true);
  document.addEventListener('auxclick', _keepLink, true);
  document.addEventListener('keydown', _keepLinkOnEnter, true);
  document.addEventListener('submit', function (event) { event.preventDefault(); }, true);
  document.addEventListener('dragover', _keepDrop, true);
  document.addEventListener('drop', _keepDrop, true);
  if (window.navigation && window.navigation.addEventListener) {
    window.navigation.addEventListener('navigate', _keepNavigation);
  }
  // A form that a script submits sends no submit event; it goes nowhere too.
  Object.defineProperty(HTMLFormElement.prototype, 'submit', {
    value: function () {},
    writable: false,
    configurable: false,
  });
  // No new windows: an address goes to the default browser, and the caller
  // gets no window, as when a browser blocks a popup.
  Object.defineProperty(window, 'open', {
    value: function (address) {
      _openElsewhere(address === undefined || address === null ? '' : String(address));
      return null;
    },
    writable: false,
    configurable: false,
  });
}

_guardPage();

// Keys. A elements with the button role answer Enter at once and Space when
// it is released, as buttons do; Escape cancels a running setup; Tab and
// Shift+Tab go round within the page (or the progress panel while a setup
// runs) instead of leaving the web view, from where no key brings the focus
// back.
var _spacePressedOn = null;

function _roleButtonOf(event) {
  var target = event.target;
  return target && target.nodeType === 1 && target.matches('a[role="button"]') ? target : null;
}

function _tabbable(scope) {
  var candidates = scope.querySelectorAll('a[href], area[href], button, input, select, textarea, iframe, [tabindex]');
  return Array.prototype.filter.call(candidates, function (element) {
    return element.tabIndex >= 0 && !element.disabled && !element.closest('[inert]') &&
           element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden';
  });
}

function _focusRound(event) {
  var scope = _setupRunning() ? document.getElementById('setupProgress') : document.body;
  var order = _tabbable(scope);
  var at = order.indexOf(document.activeElement);
  var next = null;
  if (order.length === 0) {
    next = null;
  } else if (at === -1) {
    next = event.shiftKey ? order[order.length - 1] : order[0];
  } else if (event.shiftKey && at === 0) {
    next = order[order.length - 1];
  } else if (!event.shiftKey && at === order.length - 1) {
    next = order[0];
  } else {
    return;  // the browser's own step stays inside
  }
  event.preventDefault();
  if (next) {
    next.focus();
  }
}

function _answerKeys() {
  document.addEventListener('keydown', function (event) {
    // WebKitGTK names Shift+Tab (ISO_Left_Tab) "Unidentified"; its key code
    // is still that of Tab.
    var tab = event.key === 'Tab' || (event.key === 'Unidentified' && event.keyCode === 9);
    if (tab && !event.altKey && !event.ctrlKey && !event.metaKey) {
      _focusRound(event);
      return;
    }
    if (event.key === 'Escape' && _setupRunning()) {
      event.preventDefault();
      cancelSetup();
      return;
    }
    var button = _roleButtonOf(event);
    if (!button || event.altKey || event.ctrlKey || event.metaKey) {
      return;
    }
    if (event.key === 'Enter') {
      event.preventDefault();
      if (!event.repeat) {
        button.click();
      }
    } else if (event.key === ' ') {
      // Space would scroll the page.
      event.preventDefault();
      _spacePressedOn = button;
    }
  });
  document.addEventListener('keyup', function (event) {
    if (event.key !== ' ') {
      return;
    }
    var button = _spacePressedOn;
    _spacePressedOn = null;
    if (button && button === _roleButtonOf(event)) {
      event.preventDefault();
      button.click();
    }
  });
}

_answerKeys();

document.addEventListener('DOMContentLoaded', function () {
  // inc_production
  main();
});
