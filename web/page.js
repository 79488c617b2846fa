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
// the progress through setupProgress, and the Cancel button under the dots
// ends the request. A rejected call leaves the overlay in place.
async function runSetup(url) {
  $('#three-circle-loader').css('display', 'block');
  createOverlay();
  $('#progressText').text('');
  $('#progressBar').css('display', 'none');
  $('#setupProgress').css('display', 'block');
  await window.pb_runSetup(url);
  $('#setupProgress').css('display', 'none');
  removeOverlay();
  $('#three-circle-loader').css('display', 'none');
}

function cancelSetup() {
  window.pb_cancelSetup();
}

// Called by the native side: phase 0 while downloading (received bytes of
// total, -1 when the server announced no size), phase 1 while the signature
// is checked.
function setupProgress(phase, received, total) {
  if (phase === 1) {
    $('#progressText').text(translate('checking'));
    $('#progressBar').css('display', 'none');
    return;
  }
  var text = translate('downloading') + ' ' + _formatBytes(received);
  if (total > 0) {
    var percent = Math.min(100, Math.floor(received * 100 / total));
    text += ' / ' + _formatBytes(total) + ' (' + percent + ' %)';
    $('#progressFill').css('width', percent + '%');
    $('#progressBar').css('display', 'block');
  } else {
    $('#progressBar').css('display', 'none');
  }
  $('#progressText').text(text);
}

function _formatBytes(bytes) {
  var megabytes = bytes >= 1048576;
  var value = megabytes ? bytes / 1048576 : Math.ceil(bytes / 1024);
  return value.toLocaleString(locale, { maximumFractionDigits: 1 }) + (megabytes ? ' MB' : ' KB');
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
  } else {
    $('#other').css('height', 0);
    $('#switch').text(translate('main-switch'));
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
function _button(recommended, label, action, url) {
  var button = $('<a></a>');
  button.attr('class', recommended ? 'recommended' : '');
  button.html(label);
  button.on('click', function () {
    action(url);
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
      buttons.push(_button(flags['64'], translate('install') + ' ' + suffix64, runSetup, url64));
    }
    if (url32 !== '') {
      buttons.push(_button(flags['32'], translate('install') + ' ' + suffix32, runSetup, url32));
    }
    if (link64 !== '') {
      buttons.push(_button(flags['64'], translate('setupInfo') + ' ' + suffix64, openUrl, link64));
    }
    if (link32 !== '') {
      buttons.push(_button(flags['32'], translate('setupInfo') + ' ' + suffix32, openUrl, link32));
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

document.addEventListener('DOMContentLoaded', function () {
  // inc_production
  main();
});
