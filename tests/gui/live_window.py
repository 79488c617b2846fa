"""The window while a setup downloads and is checked: it keeps answering the
window manager, shows the progress under the busy dots (going on across a
download that breaks off half-way), and Cancel or closing the window ends
the work, leaving no file behind. Calls the page
makes meanwhile wait and are answered afterwards, in order."""
import json
import os
import re
import shutil
import subprocess
import time

import guitest as g

folder = g.temp_folder("live")
drive = g.drive_c(folder)
g.installed_mail_client(drive, os.path.join("Program Files", "Mozilla Thunderbird"), "thunderbird.exe")
tmp = os.path.join(folder, "tmp")
os.makedirs(tmp)
recorder, calls = g.shell_recorder(folder, "started.txt")
signing = os.path.join(g.BUILD, "fixtures", "signing")
for target in ("sized.exe", "unsized.exe", "closing.exe", "flaky.exe"):
    shutil.copy(os.path.join(signing, "maker-signed.exe"), os.path.join(folder, target))
shutil.copy(os.path.join(signing, "unsigned.exe"), os.path.join(folder, "unsigned.exe"))
SIZE = os.path.getsize(os.path.join(folder, "sized.exe"))
server = g.HttpServer(folder)

# Every 200 ms: the buttons, the overlay, the progress line, the bar's value and the Cancel
# button's place. When the overlay shows for the second time, two detector
# calls are made; their answers are recorded in the order they arrive, with
# whether the overlay was still there.
REPORTER = ('<img src="data:," style="display:none" onerror="window.__answers=[];setInterval(function(){'
            "var b=[].map.call(document.querySelectorAll('.entry a'),function(a){var r=a.getBoundingClientRect();"
            "return [a.textContent,a.parentNode.querySelector('.entryTitle').textContent,r.left+r.width/2,r.top+r.height/2]});"
            "var c=document.getElementById('cancelSetup').getBoundingClientRect();"
            "var s=document.getElementById('switch').getBoundingClientRect();"
            "var o=!!document.getElementById('fullPageOverlay');"
            "if(o&&!window.__was){window.__busy=(window.__busy||0)+1;if(__busy===2){"
            "pb_isThunderbird().then(function(r){__answers.push(['tb',r,!!document.getElementById('fullPageOverlay')])});"
            "pb_isOutlookNew().then(function(r){__answers.push(['new',r,!!document.getElementById('fullPageOverlay')])});}}"
            "window.__was=o;"
            "(new Image()).src='%s?'+encodeURIComponent(JSON.stringify({buttons:b,overlay:o,"
            "progress:document.getElementById('progressText').textContent,"
            "bar:document.getElementById('progressBar').getAttribute('aria-valuenow'),"
            "cancel:[c.left+c.width/2,c.top+c.height/2],more:[s.left+s.width/2,s.top+s.height/2],"
            "open:document.getElementById('other').offsetHeight>0,answers:__answers,t:Date.now()}));"
            '},200)">') % server.url("/report")
RATE = SIZE // 6  # about six seconds a download
# The download that is cancelled or closed takes half a minute, so that a
# busy machine cannot end it before the test does.
SLOW_RATE = SIZE // 30
products = {
    "TBAddIn": {"name": "Sized" + REPORTER,
                "windows": {"description": {"EN": "a size"}, "64": [{"url": server.url("/slow/%d/sized.exe" % SLOW_RATE)}]}},
    "OLClassicAddIn": {"name": "Unsized",
                       "windows": {"description": {"EN": "no size"},
                                   "64": [{"url": server.url("/slow-nosize/%d/unsized.exe" % RATE)}]}},
    "OLNewAddIn": {"name": "Unsigned",
                   "windows": {"description": {"EN": "unsigned"}, "64": [{"url": server.url("/file/unsigned.exe")}]}},
    # Broken off after half of it, then continued from there after a pause.
    "quillbox": {"name": "Flaky",
                 "windows": {"description": {"EN": "a poor line"},
                             "64": [{"url": server.url("/flaky/flaky.exe?cuts=1&after=%d&rate=%d" % (SIZE // 2, RATE))}]}},
}
with open(os.path.join(folder, "update.json"), "w") as f:
    json.dump(products, f)
PING = os.path.join(g.BUILD, "tools", "wm-ping")


def latest_report():
    return g.latest_report(server)


def wait_report(condition, what, timeout=30):
    return g.wait_report(server, condition, what, timeout)


def button(report, title):
    return [b for b in report["buttons"] if b[1].startswith(title)][0]


def show_other_entries(window):
    """Opens the section of the entries that are not recommended."""
    g.click_in(window, *latest_report()["more"])
    return wait_report(lambda r: r["open"], "the other entries shown")


def started():
    return g.recorded(calls)


def ping(window):
    out = subprocess.run([PING, window, "5000"], capture_output=True, text=True).stdout.strip()
    return None if out in ("", "none") else float(out)


def start(program="quillbox-test"):
    env = g.setup_environment(tmp, recorder)
    since = time.time() * 1000
    proc = g.start_program(server.url("/file/update.json"), drive, program=program, env=env)
    window = g.wait_window("quillbox setup selector", proc.pid)
    # The reports of a program that ran before are still on the server.
    report = wait_report(lambda r: r["t"] >= since and len(r["buttons"]) == 4, "its four entries")
    return proc, window, report


def left(name):
    return os.path.exists(os.path.join(tmp, name))


try:
    proc, window, report = start()
    idle = ping(window)
    g.check(idle is not None, "the idle window answers a ping (%s ms)" % idle)

    # A download with a size: the progress shows with its bar, the window
    # answers pings meanwhile, and Cancel ends it without a box or a file.
    g.click_in(window, *button(report, "Sized")[2:])
    busy = wait_report(lambda r: r["overlay"] and "%" in r["progress"], "the download's progress")
    g.check(busy["progress"].startswith("Downloading Sized 64 Bit – ") and busy["bar"] is not None,
            "the overlay names the setup and shows the bytes received, the size and a bar's value: %r"
            % busy["progress"])
    g.screenshot("live-window-downloading", window, settle=0.3)
    # How fast is for the benchmark (the event loop's longest gap); here only
    # that it answers at all.
    answered = ping(window)
    g.check(answered is not None, "during the download the window answers a ping (%s ms)" % answered)
    wait_report(lambda r: r["progress"] != busy["progress"], "a change of the figures")
    g.click_in(window, *busy["cancel"])
    wait_report(lambda r: not r["overlay"], "the overlay gone after Cancel")
    g.check(g.windows(g.BOX_TITLE, proc.pid) == [], "Cancel shows no message box")
    g.check(not left("sized.exe"), "Cancel leaves no unfinished file")
    g.check(started() == [], "nothing was started")

    # Without a size: the bytes received and no bar; the setup is checked
    # and started. The two calls the page makes meanwhile wait for it and
    # are answered afterwards, in their order, each with its own answer.
    report = show_other_entries(window)
    g.click_in(window, *button(report, "Unsized")[2:])
    busy = wait_report(lambda r: r["overlay"] and r["progress"].startswith("Downloading"), "the unsized progress")
    g.check("%" not in busy["progress"] and busy["bar"] is None,
            "without a size the bytes received show, and the bar has no value: %r" % busy["progress"])
    g.screenshot("live-window-downloading-unsized", window, settle=0.3)
    done = wait_report(lambda r: not r["overlay"] and len(r["answers"]) == 2, "the answers after the download")
    g.check(started() == [os.path.join(tmp, "unsized.exe")], "the second install downloaded, checked and started")
    g.check([a[0] for a in done["answers"]] == ["tb", "new"], "the waiting calls were answered in order")
    g.check(done["answers"][0][1] == {"found": True} and done["answers"][1][1] == {"found": False},
            "each call got its own answer: %r" % done["answers"])
    g.check(not any(a[2] for a in done["answers"]), "both were answered after the setup request had replied")

    # A download that breaks off half-way goes on where it stopped: after
    # the pause the figures go on from there, never back, and the setup is
    # checked and started.
    g.click_in(window, *button(report, "Flaky")[2:])
    percents = []

    def follow(r):
        shown = re.search(r"\((\d+)\s*%\)", r["progress"]) if r["overlay"] else None
        if shown:
            percents.append(int(shown.group(1)))
        return not r["overlay"] and len(started()) == 2

    wait_report(follow, "the end of the resumed download", timeout=60)
    ranges = [r["headers"].get("Range") for r in g.requests(server) if r["path"].startswith("/flaky/")]
    g.check(ranges == [None, "bytes=%d-" % (SIZE // 2)], "the second request asked for the rest: %r" % ranges)
    g.check(percents == sorted(percents) and percents[0] < 50 and percents[-1] > 50,
            "the progress went on across the break, never back: %r" % percents)
    g.check(percents.count(50) >= 4, "and stood at the break during the pause: %r" % percents)
    g.check(started()[-1] == os.path.join(tmp, "flaky.exe"), "the resumed setup was checked and started")

    # Closing during a download ends the work and the program.
    g.click_in(window, *button(report, "Sized")[2:])
    wait_report(lambda r: r["overlay"] and "%" in r["progress"], "the download's progress")
    g.close(window)
    g.check(g.wait_exit(proc, timeout=10) == 0, "closing during a download ends the program with code 0")
    g.check(not left("sized.exe"), "and leaves no unfinished file")

    # Closing while a handler's message box is open.
    proc, window, report = start()
    report = show_other_entries(window)
    g.click_in(window, *button(report, "Unsigned")[2:])
    g.wait_window(g.BOX_TITLE, proc.pid)
    g.close(window)
    g.check(g.wait_exit(proc, timeout=10) == 0, "closing during a message box ends the program with code 0")
    g.check(not left("unsigned.exe"), "the rejected file is gone")

    # Closing during the check: the program in a folder of its own, beside
    # a PowerShell that takes its time.
    program = os.path.join(folder, "program")
    os.makedirs(program)
    for name in ("quillbox-test", "libwebview.so.0.12"):
        shutil.copy2(os.path.join(g.BUILD, name), program)
    shutil.copytree(os.path.join(g.BUILD, "icons"), os.path.join(program, "icons"))
    marker = os.path.join(folder, "check-started")
    with open(os.path.join(program, "powershell.exe"), "w") as f:
        f.write("#!/bin/sh\ntouch '%s'\nexec sleep 60\n" % marker)
    os.chmod(os.path.join(program, "powershell.exe"), 0o755)
    proc, window, report = start(os.path.join(program, "quillbox-test"))
    report = show_other_entries(window)
    g.click_in(window, *button(report, "Unsized")[2:])
    wait_report(lambda r: "Checking" in r["progress"], "the check", timeout=60)
    g.screenshot("live-window-checking", window, settle=0.3)
    # The overlay says "Checking" just before the checker starts.
    deadline = time.time() + 30
    while not os.path.exists(marker) and time.time() < deadline:
        time.sleep(0.1)
    g.check(os.path.exists(marker), "the check has started")
    g.check(ping(window) is not None, "during the check the window answers a ping")
    g.close(window)
    g.check(g.wait_exit(proc, timeout=10) == 0, "closing during the check ends the program with code 0")
    g.check(not left("unsized.exe"), "and leaves no unchecked file")
    g.check(started() == [os.path.join(tmp, "unsized.exe"), os.path.join(tmp, "flaky.exe")],
            "nothing more was started")
finally:
    server.stop()
    g.cleanup(folder)
