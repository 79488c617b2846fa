"""The web view on Windows, against the test flavour's stand-in for WebView2
(tests/windows/webview2_test_loader.c, carried inside the programs in place
of Microsoft's loader, since Wine has no WebView2 runtime): what the host
asks of the runtime (user data folder, browser arguments, settings, bounds),
the bridge round trip with the real handlers and with the bridge test
host's, the page lock, a missing or failing runtime, and the page side of the
bridge run in Node. What only a real WebView2 shows (the page drawn, keys
reaching it, the runtime's own handling of what the host refuses) is in
docs/windows-check.md."""
import json
import os
import re
import shutil
import subprocess
import time

import winetest as w

PROGRAM = os.path.join(w.BUILD, "quillbox-test.exe")
BRIDGE_HOST = os.path.join(w.TESTS, "quillbox-test-bridge-host.exe")
MARKER = os.path.join(w.TESTS, "quillbox-test-marker.exe")
TITLE = "quillbox setup selector"
RUNTIME = w.drive_c("Program Files (x86)", "Microsoft", "EdgeWebView", "Application")
CLIPBOARD_READ, MICROPHONE = 6, 1
STATE_DEFAULT, STATE_ALLOW = 0, 1
ID = re.compile(r"^[0-9a-f]{32}$")


def unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append("\n" if text[i + 1] == "n" else text[i + 1])
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def records(path):
    """The stand-in's log as (kind, text) pairs, in order."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    out = []
    for line in lines:
        kind, _, text = line.partition(" ")
        out.append((kind, unescape(text)))
    return out


def texts(log, kind):
    return [t for k, t in log if k == kind]


def replies(log):
    """The onReply calls the host ran, as (id, status, result or None)."""
    found = []
    for script in texts(log, "execute"):
        m = re.fullmatch(r'window\.__webview__\.onReply\((".*?"), (\d+), (undefined|".*")\)', script, re.S)
        if m:
            found.append((json.loads(m.group(1)), int(m.group(2)),
                          None if m.group(3) == "undefined" else json.loads(m.group(3))))
    return found


def wine_value(name):
    code, out = w.run("cmd", ["/c", "echo", "%" + name + "%"])
    return out.strip()


def call(id_, method, *params):
    # Serialised as the page's JSON.stringify does.
    return "post " + json.dumps({"id": id_, "method": method, "params": list(params)}, separators=(",", ":"),
                                ensure_ascii=False)


def wait_for_script(log, timeout=60.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if os.path.exists(log) and "script-done" in [k for k, _ in records(log)]:
            return True
        time.sleep(0.2)
    return False


def run(exe, folder, actions, env=None, url=None, expect_window=True):
    log = os.path.join(folder, "webview2.log")
    script = os.path.join(folder, "webview2.script")
    if os.path.exists(log):
        os.remove(log)
    with open(script, "w", encoding="utf-8") as f:
        f.write("\n".join(actions) + "\n")
    extra = {"QUILLBOX_TEST_WEBVIEW2_LOG": log, "QUILLBOX_TEST_WEBVIEW2_SCRIPT": script}
    if url:
        extra["QUILLBOX_TEST_UPDATE_LIST_URL"] = url
    extra.update(env or {})
    program = w.Program(exe, env=extra)
    if not expect_window:
        w.check(program.wait(120) == 0, "the program ended by itself with exit code 0")
    else:
        x = w.x_window(TITLE)
        found, _ = w.wait_probe(title=TITLE)
        container = w.child(found, "QuillboxWebViewContainer")
        w.check(container is not None and container["children"] == 0,
                "the main window; the stand-in draws nothing into its container")
        if actions:
            w.check(wait_for_script(log), "the stand-in played its script: %s"
                    % (records(log)[-8:] if os.path.exists(log) else "no record"))
            w.activate(x)
            time.sleep(0.5)
        w.key(x, "alt+F4")
        w.check(program.wait() == 0, "closing the window ends the program with exit code 0")
    return records(log) if os.path.exists(log) else []


def node_bridge(bridge_script):
    """Runs the page side of the bridge in Node with a window of its own, and
    returns what the page saw."""
    harness = r"""
const posted = [];
globalThis.window = globalThis;
window.crypto = require('crypto').webcrypto;
window.chrome = {webview: {postMessage: m => posted.push(JSON.parse(m))}};
eval(process.argv[1]);
eval(process.argv[2]);
(async () => {
  const out = {};
  const a = window.t_one('x', 1), b = window.t_two();
  out.messages = posted.map(p => [p.method, p.params]);
  window.__webview__.onReply(posted[1].id, 0, undefined);
  window.__webview__.onReply(posted[0].id, 0, '{ }');
  out.two = typeof await b;
  out.one = await a;
  const c = window.t_one();
  window.__webview__.onReply(posted[2].id, 0, 'not json');
  out.invalid = await c.then(() => 'resolved', e => e.message);
  const d = window.t_one();
  window.__webview__.onReply(posted[3].id, 1, '"no"');
  out.rejected = await d.then(() => 'resolved', e => e);
  eval(process.argv[3]);
  out.unbound = typeof window.t_two;
  out.ids = posted.map(p => p.id);
  console.log(JSON.stringify(out));
})();
"""
    binds = 'window.__webview__.onBind("t_one"); window.__webview__.onBind("t_two");'
    unbind = 'window.__webview__.onUnbind("t_two");'
    out = subprocess.run(["node", "-e", harness, bridge_script, binds, unbind], capture_output=True, text=True,
                         timeout=60)
    if out.returncode != 0:
        w.fail("node: %s" % out.stderr)
    return json.loads(out.stdout.strip().splitlines()[-1])


def node_document(scripts):
    """Runs every document script in Node, in order, each on its own as a
    browser runs them (one that throws does not stop the next); returns the
    bound names that the page then has, and the errors."""
    harness = r"""
globalThis.window = globalThis;
window.chrome = {webview: {postMessage: () => {}}};
const errors = [];
for (const script of JSON.parse(process.argv[1])) {
  try { eval(script); } catch (e) { errors.push(e.message); }
}
const names = Object.keys(window).filter(k => k.startsWith('pb_') && typeof window[k] === 'function').sort();
console.log(JSON.stringify({names, errors}));
"""
    out = subprocess.run(["node", "-e", harness, json.dumps(scripts)], capture_output=True, text=True, timeout=60)
    if out.returncode != 0:
        w.fail("node: %s" % out.stderr)
    return json.loads(out.stdout.strip().splitlines()[-1])


folder = w.temp_folder("webview2")
servers = w.Servers(folder, proxies=False, tls=False)
os.makedirs(RUNTIME, exist_ok=True)  # no runtime question before the list
browser = os.path.join(folder, "browser.exe")
shutil.copy(MARKER, browser)
opened_log = browser + ".started"
saved_http = {}
try:
    shutil.copy(os.path.join(w.SOURCE, "tests", "fixtures", "update-sample.json"), servers.root)
    url = servers.http + "/file/update-sample.json"
    # The shell opens web addresses with browser.exe, which records them.
    for scheme in ("http", "https"):
        key = "HKEY_CLASSES_ROOT\\%s\\shell\\open\\command" % scheme
        code, out = w.run("reg", ["query", key, "/ve"])
        saved_http[scheme] = re.search(r"REG_SZ\s+(.*)", out).group(1).strip() if code == 0 and "REG_SZ" in out \
            else None
        w.run("reg", ["add", key, "/ve", "/d", '"%s" "%%1"' % w.windows_path(browser), "/f"])

    # ---- the real program --------------------------------------------------
    actions = [
        call("a" * 32, "pb_isThunderbird"),
        call("b" * 32, "pb_openUrl", "https://example.invalid/by-handler"),
        # Each address the browser records gets its time: two records at
        # once could meet at the file.
        "sleep 500",
        call("c" * 32, "pb_nobody"),
        # Messages that are not calls: ignored.
        "post not json",
        'post {"id":"%s","params":[]}' % ("d" * 32),
        'post {"id":7,"method":"pb_openUrl","params":["https://example.invalid/bad-id"]}',
        "permission %d" % CLIPBOARD_READ,
        "permission %d" % MICROPHONE,
        "navigate 1 http://example.invalid/clicked",
        "sleep 500",
        "navigate 0 https://example.invalid/by-script",
        "navigate 1 file:///C:/windows/system32/cmd.exe",
        "newwindow 1 https://example.invalid/new-window",
        "newwindow 0 https://example.invalid/popup",
        # A file dropped on the view arrives as a new-window request.
        "newwindow 1 file:///C:/users/someone/Downloads/dropped-setup.exe",
        "resize 640 480",
        "move 40 30",
        "sleep 2000",
    ]
    log = run(PROGRAM, folder, actions, env={"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS": "--lang=de"}, url=url)
    appdata = wine_value("APPDATA")
    temp = wine_value("TEMP")
    w.check(texts(log, "user-data-folder") == [appdata + "\\quillbox-test.exe"],
            "user data folder: the roaming application-data folder joined with the program's file name: %s"
            % texts(log, "user-data-folder"))
    w.check(texts(log, "options") == ["(none)"] and texts(log, "browser-folder") == ["(none)"],
            "no environment options and no browser folder: the runtime reads the variable")
    expected_arguments = '--lang=de --disk-cache-dir="%s\\\\WebView2_Cache"' % temp.rstrip("\\")
    w.check(texts(log, "browser-arguments") == [expected_arguments],
            "the environment sees the earlier option, then the disk cache option: %s"
            % texts(log, "browser-arguments"))
    w.check(sorted(k + " " + t for k, t in log if k == "setting") ==
            sorted(["setting AreDevToolsEnabled 0", "setting IsStatusBarEnabled 0",
                    "setting AreDefaultScriptDialogsEnabled 1", "setting IsWebMessageEnabled 1"]),
            "the settings table: dev tools and status bar off, script dialogs and web messages on, nothing else set")
    w.check(texts(log, "controller-parent") == ["QuillboxWebViewContainer"],
            "the controller is made in the container")
    w.check(("bounds", "0 0 800 600") in log and ("visible", "1") in log,
            "bounds: the container's client area (800 x 600 at 96 DPI); the controller visible")
    w.check(texts(log, "bounds") == ["0 0 800 600", "0 0 640 480"], "the bounds follow the container when it is "
            "resized: %s" % texts(log, "bounds"))
    w.check("40 30" in texts(log, "parent-moved"), "the web view is told when the window has moved: %s"
            % texts(log, "parent-moved"))
    w.check("0" in texts(log, "move-focus"), "the page takes the keys when the window is active: %s"
            % texts(log, "move-focus"))
    w.check(sorted(texts(log, "handler")) ==
            ["NavigationCompleted", "NavigationStarting", "NewWindowRequested", "PermissionRequested",
             "ProcessFailed", "WebMessageReceived"],
            "handlers for messages, navigations and their ends, new windows, permissions and failed processes")
    kinds = [k for k, _ in log]
    scripts = texts(log, "document-script-text")
    w.check(scripts and "window.__webview__ = new Webview()" in scripts[0],
            "the bridge is a script run before any script of a document")
    page_at = kinds.index("navigate-to-string")
    last_bind = max(i for i, (k, t) in enumerate(log) if k == "document-script-text" and "onBind" in t)
    names = ["pb_isThunderbird", "pb_isOutlookClassic32", "pb_isOutlookClassic64", "pb_isOutlookNew",
             "pb_openUrl", "pb_runSetup", "pb_cancelSetup"]
    w.check(last_bind < page_at and all(json.dumps(n) in log[last_bind][1] for n in names),
            "every bound name is defined in each new document, added before the page is set")
    # Should a runtime run every script the host ever added, outdated ones
    # included, the page still gets every name and no error.
    document = node_document(scripts)
    w.check(document == {"names": sorted(names), "errors": []},
            "every document script run in order binds each name once, without an error: %s" % document)
    w.check(texts(log, "document-scripts") == ["ready=2 waiting=0"],
            "the page is set once the bridge and one script with every bound name are ready, and nothing else: %s"
            % texts(log, "document-scripts"))
    w.check(texts(log, "page-navigation") == ["cancel=0"], "the program's own page is let through")
    got = replies(log)
    w.check(("a" * 32, 0, '{ "found": 0 }') in got, "a detector answers FoundReply through the bridge: %s" % got)
    w.check(("b" * 32, 0, "{ }") in got, "pb_openUrl answers { }")
    w.check(not [r for r in got if r[0] == "c" * 32], "an unbound name gets no reply")
    w.check(not [r for r in got if r[0] in ("d" * 32, 7)], "a message that is not a call gets no reply")
    w.check([r[0] for r in got] == ["a" * 32, "b" * 32], "replies in the order of the calls")
    w.check(texts(log, "permission") == ["kind=%d state=%d" % (CLIPBOARD_READ, STATE_ALLOW),
                                         "kind=%d state=%d" % (MICROPHONE, STATE_DEFAULT)],
            "clipboard reading granted, any other permission left to the browser")
    w.check(texts(log, "navigation") == ["user=1 cancel=1", "user=0 cancel=1", "user=1 cancel=1"],
            "every navigation after the page is refused")
    w.check(texts(log, "new-window") == ["user=1 handled=1 window=0", "user=0 handled=1 window=0",
                                         "user=1 handled=1 window=0"],
            "a new window, and a dropped file, open nothing")
    w.check("dev-tools-opened" not in kinds, "no developer tools")
    # Teardown when the window has closed: every handler taken off, the view
    # closed, and every reference the host took given back exactly once.
    w.check(sorted(texts(log, "handler-removed")) == sorted(texts(log, "handler")),
            "at the end every handler is removed: %s" % texts(log, "handler-removed"))
    w.check(kinds.index("controller-closed") > max(i for i, k in enumerate(kinds) if k == "handler-removed"),
            "then the controller is closed")
    w.check(texts(log, "references")[-1:] == ["0 0 0 0"] and "over-released" not in kinds,
            "every reference to the environment, the controller, the view and the settings is released exactly "
            "once: %s" % texts(log, "references")[-3:])
    w.check(not texts(log, "started-inside-event"),
            "the shell opens links after the runtime's event handler has returned, never inside it: %s"
            % texts(log, "started-inside-event"))
    # The shell starts the browser on its own time.
    wanted = ("https://example.invalid/by-handler", "http://example.invalid/clicked",
              "https://example.invalid/new-window")
    deadline = time.time() + 30
    while True:
        opened = open(opened_log, encoding="utf-8").read() if os.path.exists(opened_log) else ""
        if all(a in opened for a in wanted) or time.time() > deadline:
            break
        time.sleep(0.2)
    for address in wanted:
        w.check(address in opened, "%s went to the default browser" % address)
    for address in ("by-script", "cmd.exe", "popup", "bad-id", "dropped-setup.exe"):
        w.check(address not in opened, "nothing the user did not activate, nor a file, is opened: %s" % address)

    # The page side of the bridge, as the host installs it, run in Node.
    page = node_bridge(scripts[0])
    w.check(len(page["ids"]) == 4 and all(ID.match(i) for i in page["ids"]) and len(set(page["ids"])) == 4,
            "each call posts its own id of 32 lower-case hex digits: %s" % page["ids"])
    w.check(page["messages"][:2] == [["t_one", ["x", 1]], ["t_two", []]],
            "a call posts its method and the array of its arguments")
    w.check(page["one"] == {} and page["two"] == "undefined", "replies in any order reach their own promise; "
            "an empty result resolves with undefined")
    w.check(page["invalid"] == "Failed to parse binding result as JSON", "a result that is not JSON rejects")
    w.check(page["rejected"] == "no", "another status rejects with the result")
    w.check(page["unbound"] == "undefined", "unbinding takes the name off window")

    # ---- the bridge test host --------------------------------------------
    actions = [
        call("1" * 32, "t_slow", 1),
        call("2" * 32, "t_slow", 2),
        call("3" * 32, "t_rebind"),
        call("4" * 32, "t_nothing"),
        call("5" * 32, "t_invalid"),
        call("6" * 32, "t_unbound"),
        call("7" * 32, "t_echo", "a\"b\\c", 1, [True, None], {"k": "\u00fc"}),
        "sleep 2000",
        "close",
    ]
    log = run(BRIDGE_HOST, folder, actions, expect_window=False)
    got = replies(log)
    w.check([r[0] for r in got] == [c * 32 for c in "123457"], "one reply per bound call, in order: %s" % got)
    by_id = {r[0]: r[2] for r in got}
    w.check(json.loads(by_id["1" * 32]) == ["start[1]", "end[1]"] and
            json.loads(by_id["2" * 32]) == ["start[1]", "end[1]", "start[2]", "end[2]"],
            "two calls made before the first returns: the second starts after the first has returned")
    w.check(by_id["3" * 32] == '"new"', "rebinding: the new handler answers")
    w.check(by_id["4" * 32] is None, "no result: undefined")
    w.check(by_id["5" * 32] == "not json", "a result that is not JSON reaches the page as it is")
    w.check(json.loads(by_id["7" * 32]) == json.dumps(["a\"b\\c", 1, [True, None], {"k": "\u00fc"}],
                                                       separators=(",", ":"), ensure_ascii=False),
            "the arguments reach the handler as the page serialised them")
    w.check(any(t == 'if (window.__webview__) { window.__webview__.onUnbind("t_rebind") }'
                for t in texts(log, "execute")), "rebinding takes the old binding off the shown document first")

    # ---- a slow runtime: the window is served while it starts ----------------
    log_path = os.path.join(folder, "webview2.log")
    os.remove(log_path)
    program = w.Program(PROGRAM, env={"QUILLBOX_TEST_UPDATE_LIST_URL": url, "QUILLBOX_TEST_WEBVIEW2_LOG": log_path,
                                      "QUILLBOX_TEST_WEBVIEW2_DELAY": "60000"})
    x = w.x_window(TITLE)
    w.key(x, "alt+F4")
    w.check(program.wait(30) == 0, "a close request while the runtime starts ends the program with exit code 0")
    log = records(log_path)
    w.check(texts(log, "user-data-folder") and not texts(log, "controller-parent"),
            "it was closed while the runtime was still starting")

    # ---- no runtime, a runtime that fails -------------------------------
    for failing, what in (("environment", "no runtime"), ("controller", "a runtime that fails to start")):
        log = run(PROGRAM, folder, [], env={"QUILLBOX_TEST_WEBVIEW2_FAIL": failing}, url=url)
        w.check(log and not texts(log, "setting") and "navigate-to-string" not in [k for k, _ in log],
                "%s: no host, an empty window that closes normally, no message" % what)

    # Creation that fails is tried again from a new environment, unless it
    # failed with ERROR_INVALID_STATE.
    # (The script played once the page is set is what the run waits for.)
    log = run(PROGRAM, folder, ["sleep 1"], url=url,
              env={"QUILLBOX_TEST_WEBVIEW2_FAIL": "controller", "QUILLBOX_TEST_WEBVIEW2_FAIL_TIMES": "2"})
    kinds = [k for k, _ in log]
    w.check(kinds.count("controller-failed") == 2 and kinds.count("controller-created") == 1 and
            kinds.count("user-data-folder") == 3 and "navigate-to-string" in kinds,
            "a controller that fails twice is made on the third try, each from a new environment, and the page shows: "
            "%s" % [k for k in kinds if k.startswith(("controller", "user-data", "navigate"))])
    log = run(PROGRAM, folder, [], url=url,
              env={"QUILLBOX_TEST_WEBVIEW2_FAIL": "controller", "QUILLBOX_TEST_WEBVIEW2_FAIL_TIMES": "1",
                   "QUILLBOX_TEST_WEBVIEW2_FAIL_RESULT": "8007139F"})
    kinds = [k for k, _ in log]
    w.check(kinds.count("controller-failed") == 1 and "controller-created" not in kinds and
            "navigate-to-string" not in kinds, "ERROR_INVALID_STATE is not tried again")

    # ---- the page lock on a runtime before 121 -------------------------------
    # Such a runtime cannot cancel a navigation to about:blank; the blank
    # document that comes instead is replaced by the program's page. On a
    # newer runtime the cancelled navigation completes as a failure, and the
    # page stays as it is.
    for old, expected in ((True, ["(the page)", "about:blank", "(the page)"]), (False, ["(the page)"])):
        log = run(PROGRAM, folder, ["navigate 0 about:blank", "sleep 1000"], url=url,
                  env={"QUILLBOX_TEST_WEBVIEW2_OLD_RUNTIME": "1"} if old else {})
        w.check(texts(log, "document") == expected,
                "%s runtime: the documents shown are %s (%s)" % ("an old" if old else "a new", expected,
                                                                  texts(log, "document")))

    # ---- failed processes ------------------------------------------------------
    # A render process that exits (the runtime shows its error page) or hangs:
    # the page is set again.
    for failure in ("render", "hang"):
        log = run(PROGRAM, folder, ["fail " + failure, "sleep 1000"], url=url)
        kinds = [k for k, _ in log]
        after = kinds[kinds.index("process-failed"):]
        w.check("navigate-to-string" in after and texts(log, "document")[-1] == "(the page)",
                "a render process that %s: the page is set again (%s)"
                % ("exits" if failure == "render" else "hangs", texts(log, "document")))
    # The browser process exits: a new view, with the bridge and the bound
    # names ready before the page is set again.
    log = run(PROGRAM, folder, ["fail browser", "sleep 1500"], url=url)
    kinds = [k for k, _ in log]
    after = log[kinds.index("process-failed"):]
    after_kinds = [k for k, _ in after]
    w.check(kinds.count("controller-created") == 2 and "navigate-to-string" in after_kinds,
            "a browser process that exits: a new view is made and the page set in it (%s)"
            % [k for k in kinds if k.startswith(("controller", "navigate", "process"))])
    w.check(texts(after, "document-scripts")[-1:] == ["ready=2 waiting=0"] and
            texts(log, "document")[-1] == "(the page)",
            "the new view has the bridge and the bound names before its page: %s" % texts(after, "document-scripts"))
    # Only so often: after three recoveries the window stays empty and still
    # closes normally.
    log = run(PROGRAM, folder, ["fail browser", "sleep 1500"] * 4 + ["fail render", "sleep 500"], url=url)
    kinds = [k for k, _ in log]
    w.check(texts(log, "references")[-1:] == ["0 0 0 0"] and "over-released" not in kinds,
            "after recoveries, every reference is released exactly once: %s" % texts(log, "references")[-3:])
    w.check(kinds.count("controller-created") == 4 and kinds.count("navigate-to-string") == 4,
            "four browser failures: three recoveries, then no more (%s)"
            % [k for k in kinds if k.startswith(("controller", "navigate", "process"))])

    # A page the runtime refuses (over 2 MB) leaves no load pending that the
    # next navigation could take the place of.
    log = run(PROGRAM, folder, ["navigate 0 https://example.invalid/instead", "sleep 500"], url=url,
              env={"QUILLBOX_TEST_WEBVIEW2_PAGE_LIMIT": "100"})
    w.check("navigate-to-string-refused" in [k for k, _ in log] and not texts(log, "document"),
            "a refused page: the navigation after it is refused too (%s)" % texts(log, "document"))
finally:
    for scheme, value in saved_http.items():
        key = "HKEY_CLASSES_ROOT\\%s\\shell\\open\\command" % scheme
        if value is None:
            w.run("reg", ["delete", key, "/ve", "/f"])
        else:
            w.run("reg", ["add", key, "/ve", "/d", value, "/f"])
    servers.stop()
    shutil.rmtree(folder, ignore_errors=True)
