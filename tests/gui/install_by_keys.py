"""The real program with the keyboard alone: Tab reaches the buttons and the
switch and goes round, Space opens the other entries, Enter and Space start
a setup, the focus waits on Cancel while it downloads, and Escape or Enter
there cancel it, leaving no file; the focus then returns to the button that
started it."""
import json
import os
import shutil

import guitest as g

folder = g.temp_folder("keys")
drive = g.drive_c(folder)
g.installed_mail_client(drive, os.path.join("Program Files", "Mozilla Thunderbird"), "thunderbird.exe")
tmp = os.path.join(folder, "tmp")
os.makedirs(tmp)
recorder, calls = g.shell_recorder(folder, "started.txt")
signing = os.path.join(g.BUILD, "fixtures", "signing")
for target in ("tb.exe", "ol.exe"):
    shutil.copy(os.path.join(signing, "maker-signed.exe"), os.path.join(folder, target))
SIZE = os.path.getsize(os.path.join(folder, "tb.exe"))
server = g.HttpServer(folder)

# Every 200 ms: the focused control (its text and its entry's title), the
# overlay, the progress line, and the switch's state.
REPORTER = ('<img src="data:," style="display:none" onerror="setInterval(function(){'
            "var a=document.activeElement,e=a&&a.closest&&a.closest('.entry');e=e&&e.querySelector('.entryTitle');"
            "(new Image()).src='%s?'+encodeURIComponent(JSON.stringify({"
            "focus:a===document.body||!a?null:[a.id||a.textContent,e?e.textContent:''],"
            "overlay:!!document.getElementById('fullPageOverlay'),"
            "progress:document.getElementById('progressText').textContent,"
            "expanded:document.getElementById('switch').getAttribute('aria-expanded'),"
            "entries:document.querySelectorAll('.entry').length,t:Date.now()}));"
            '},200)">') % server.url("/report")
RATE = max(1, SIZE // 30)  # half a minute a download: time enough to cancel
products = {
    "TBAddIn": {"name": "Thunderbird add-in" + REPORTER,
                "windows": {"description": {"EN": "recommended"}, "64": [{"url": server.url("/slow/%d/tb.exe" % RATE)}]}},
    "OLClassicAddIn": {"name": "Outlook add-in",
                       "windows": {"description": {"EN": "other"},
                                   "64": [{"url": server.url("/slow/%d/ol.exe" % RATE)}]}},
}
with open(os.path.join(folder, "update.json"), "w") as f:
    json.dump(products, f)

TB = ["Install ", "Thunderbird add-in"]
OL = ["Install ", "Outlook add-in"]
MORE = ["switch", ""]
CANCEL = ["cancelSetup", ""]


def wait_report(condition, what):
    return g.wait_report(server, condition, what)


def press(window, key, focus, what):
    g.key(window, key)
    return wait_report(lambda r: r["focus"] == focus, what)


def started():
    return g.recorded(calls)


try:
    env = g.setup_environment(tmp, recorder)
    proc = g.start_program(server.url("/file/update.json"), drive, env=env)
    window = g.wait_window("quillbox setup selector", proc.pid)
    wait_report(lambda r: r["entries"] == 2, "its two entries")

    press(window, "Tab", TB, "the focus on the recommended install button after Tab")
    press(window, "Tab", MORE, "the focus on the switch after a second Tab")
    press(window, "Tab", TB, "Tab going round to the first button")
    press(window, "shift+Tab", MORE, "Shift+Tab going round to the switch")
    g.check(True, "Tab and Shift+Tab go round the visible controls and skip the collapsed entry")

    g.key(window, "space")
    wait_report(lambda r: r["expanded"] == "true", "the other entries opened by Space")
    press(window, "Tab", OL, "the other entry's button reached by Tab once it is open")
    g.check(True, "Space opens the other entries, and their button follows the switch")

    # Enter starts the download; the focus waits on Cancel and stays there;
    # Escape cancels.
    g.key(window, "Return")
    busy = wait_report(lambda r: r["overlay"] and "%" in r["progress"], "the download's progress")
    g.check(busy["focus"] == CANCEL and busy["progress"].startswith("Downloading Outlook add-in 64 Bit – "),
            "Enter started the setup, the progress names it and the focus is on Cancel: %r" % busy)
    g.screenshot("keys-downloading", window, settle=0.3)
    for key in ("Tab", "Tab", "shift+Tab"):
        g.key(window, key)
    report = wait_report(lambda r: r["t"] > busy["t"] + 600, "the state after Tab, Tab, Shift+Tab")
    g.check(report["focus"] == CANCEL and report["overlay"], "Tab and Shift+Tab keep the focus on Cancel")
    g.key(window, "Escape")
    wait_report(lambda r: not r["overlay"] and r["focus"] == OL, "the overlay gone and the focus back after Escape")
    g.check(g.windows(g.BOX_TITLE, proc.pid) == [] and not os.path.exists(os.path.join(tmp, "ol.exe")),
            "Escape cancelled the download: no message box, no file left")

    # Space starts the recommended one; Enter on Cancel ends it.
    press(window, "shift+Tab", MORE, "Shift+Tab back to the switch")
    press(window, "shift+Tab", TB, "Shift+Tab back to the recommended button")
    g.key(window, "space")
    wait_report(lambda r: r["overlay"] and "%" in r["progress"] and r["focus"] == CANCEL,
                "the download started by Space, with the focus on Cancel")
    g.key(window, "Return")
    wait_report(lambda r: not r["overlay"] and r["focus"] == TB, "the overlay gone and the focus back after Enter")
    g.check(g.windows(g.BOX_TITLE, proc.pid) == [] and not os.path.exists(os.path.join(tmp, "tb.exe")),
            "Enter on Cancel cancelled the download: no message box, no file left")
    g.check(started() == [], "nothing was started")

    g.close(window)
    g.check(g.wait_exit(proc, timeout=10) == 0, "the program ends with code 0")
finally:
    server.stop()
    g.cleanup(folder)
