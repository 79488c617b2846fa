"""The real program's window only ever shows its own page: links activated by
the middle button or the keyboard, scripts that set the location, open windows
or click links of their own, frames, and a link dragged and dropped onto the
page load nothing into it, and no request for them reaches the server; web
links go to the shell's opener instead. GTK's inspector keys open no window."""
import json
import os
import subprocess
import time
import urllib.parse

import guitest as g

folder = g.temp_folder("stays")
drive = g.drive_c(folder)
recorder, opened_log = g.shell_recorder(folder, "opened.txt")
server = g.HttpServer(folder)
refused = server.url("/refused/")

# Reports, every 300 ms, a token made when the page loaded, a counter, the
# focused element and where the links are, so the test sees that the same
# document is still there and where to click.
REPORTER = ('<img src="data:," style="display:none" onerror="var token=Math.random().toString(36).slice(2),n=0;'
            "setInterval(function(){var p={};['keys','middle','drag','target'].forEach(function(id){"
            "var e=document.getElementById(id);if(e){var r=e.getBoundingClientRect();p[id]=[r.left+r.width/2,r.top+r.height/2]}});"
            "(new Image()).src='%s?'+encodeURIComponent(JSON.stringify({token:token,n:++n,focus:document.activeElement.id,"
            "scripted:!!window.__scripted,places:p}));"
            '},300)">') % server.url("/report")

# Runs once the entries exist, one refused attempt after the other.
SCRIPTS = ('<img src="data:," style="display:none" onerror="var steps=['
           "function(){window.open('%(r)swindow-open')},"
           "function(){var a=document.createElement('a');a.href='%(r)sdetached-link';a.click()},"
           "function(){var a=document.createElement('a');a.href='%(r)sdetached-window';a.target='_blank';a.click()},"
           "function(){location.href='%(r)sscript-location'},"
           "function(){window.__scripted=true}];"
           "steps.forEach(function(s,i){setTimeout(s,1000+300*i)})"
           '">') % {"r": refused}

products = {
    "quillbox": {
        "name": 'quillbox <a id="keys" href="%skeys">keys</a>%s' % (refused, REPORTER),
        "windows": {"description": {"EN": 'See <a id="middle" href="%smiddle">notes</a>, drag '
                                          '<a id="drag" href="%sdropped">this link</a> '
                                          '<span id="target" style="display:inline-block;width:200px;height:60px">'
                                          'here</span>%s<iframe src="%sframe" width="10" height="10"></iframe>'
                                          % (refused, refused, SCRIPTS, refused)},
                    "64": [{"url": server.url("/file/setup-x64.exe")}]},
    },
}
with open(os.path.join(folder, "update.json"), "w") as f:
    json.dump(products, f)


def reports():
    return [json.loads(urllib.parse.unquote(r["path"].split("?", 1)[1]))
            for r in g.requests(server) if r["path"].startswith("/report?")]


def wait_report(condition, what, timeout=30):
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = [r for r in reports() if condition(r)]
        if found:
            return found[-1]
        time.sleep(0.2)
    g.fail("the page did not report " + what)


def still_there(token, after):
    """The page that first reported token reports again, later than count after."""
    return wait_report(lambda r: r["token"] == token and r["n"] > after + 3, "again after the action")


def refused_requests():
    return [r["path"] for r in g.requests(server) if r["path"].startswith("/refused/")]


def opened():
    return open(opened_log).read().splitlines() if os.path.exists(opened_log) else []


def wait_opened(url, timeout=15):
    deadline = time.time() + timeout
    while time.time() < deadline and url not in opened():
        time.sleep(0.2)
    return url in opened()


def program_windows(pid):
    """Every visible window of the process, named or not (GTK's inspector
    windows have no name)."""
    out = g.xdotool("search", "--onlyvisible", "--pid", str(pid), check_result=False)
    return sorted(w for w in out.split() if w)


def at(window, place):
    origin = g.geometry(window)
    return str(origin["X"] + int(place[0])), str(origin["Y"] + int(place[1]))


try:
    env = {"PATH": recorder + ":" + os.environ["PATH"]}
    proc = g.start_program(server.url("/file/update.json"), drive, env=env)
    window = g.wait_window("quillbox setup selector", proc.pid)
    first = wait_report(lambda r: "middle" in r["places"], "its links")
    token = first["token"]
    shown = program_windows(proc.pid)

    # Scripts of the page: window.open, links clicked by script, the location.
    report = wait_report(lambda r: r["scripted"], "that its scripts ran")
    report = still_there(token, report["n"])
    g.check(report["token"] == token, "after scripts set the location, open windows and click links: the page stays")
    g.check(wait_opened(refused + "window-open"), "window.open with a web address reaches the opener")
    g.check(wait_opened(refused + "detached-link"), "a web link a script clicks reaches the opener")
    g.check(program_windows(proc.pid) == shown, "no new window")

    # The middle button on a link in the description.
    g.xdotool("mousemove", *at(window, report["places"]["middle"]))
    g.xdotool("click", "2")
    g.check(wait_opened(refused + "middle"), "a middle click on a web link hands it to the opener")
    report = still_there(token, report["n"])
    g.check(report["token"] == token, "after the middle click the page stays")
    g.screenshot("page-stays-middle-click")

    # Enter on a focused link: a click beside the links, Tab to the first one.
    g.xdotool("mousemove", *at(window, (400, 20)))
    g.xdotool("click", "1")
    g.key(window, "Tab")
    wait_report(lambda r: r["focus"] == "keys", "the link in the name focused")
    g.key(window, "Return")
    g.check(wait_opened(refused + "keys"), "Enter on a focused web link hands it to the opener")
    g.key(window, "shift+Return")
    report = still_there(token, report["n"])
    g.check(report["token"] == token, "after Enter and Shift+Enter the page stays")

    # A link dragged with the mouse and dropped onto the page.
    drag, target = report["places"]["drag"], report["places"]["target"]
    g.xdotool("mousemove", *at(window, drag))
    g.xdotool("mousedown", "1")
    for step in range(1, 11):
        g.xdotool("mousemove", *at(window, (drag[0] + (target[0] - drag[0]) * step / 10,
                                            drag[1] + (target[1] - drag[1]) * step / 10)))
        time.sleep(0.05)
    g.xdotool("mouseup", "1")
    report = still_there(token, report["n"])
    g.check(report["token"] == token, "after a link is dropped onto the page the page stays")

    g.check(refused_requests() == [], "no request for a refused address reached the server")
    g.check(refused + "frame" not in opened(), "a frame's address reaches no opener")
    print("opened: %s" % opened(), flush=True)

    # GTK's interactive debugger. (A drag leaves GDK's drag windows behind
    # under a bare X server, so the windows are counted afresh.)
    shown = program_windows(proc.pid)
    for keys in ("ctrl+shift+i", "ctrl+shift+d", "ctrl+shift+I", "ctrl+shift+D"):
        g.key(window, keys)
    time.sleep(2)
    g.check(program_windows(proc.pid) == shown, "Control+Shift+I and Control+Shift+D open no window")
    report = still_there(token, report["n"])
    g.screenshot("page-stays-end")

    g.close(window)
    g.check(g.wait_exit(proc) == 0, "closed with exit code 0")

    # The same in a dialog window of the program.
    dialog_proc = subprocess.Popen([os.path.join(g.BUILD, "input-dialog-driver")], stdout=subprocess.PIPE, text=True)
    try:
        dialog = g.wait_window("   Enter proxy server", dialog_proc.pid)
        shown = program_windows(dialog_proc.pid)
        for keys in ("ctrl+shift+i", "ctrl+shift+d"):
            g.key(dialog, keys)
        time.sleep(2)
        g.check(program_windows(dialog_proc.pid) == shown, "in the input dialog the inspector keys open no window")
        g.key(dialog, "Escape")
        dialog_proc.communicate(timeout=30)
    finally:
        if dialog_proc.poll() is None:
            dialog_proc.kill()
            dialog_proc.wait()
finally:
    server.stop()
    g.cleanup(folder)
