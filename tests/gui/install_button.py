"""The install buttons in the real program: a setup signed by the maker is
downloaded, checked and started; an unsigned one, and one validly signed for
a subject that holds the maker's name only inside another field
("CN=Evil Corp, OU=CN=tolvane"), show "errSig" and start nothing; the page's
busy overlay goes away once the handler has replied."""
import json
import os
import time

import guitest as g

folder = g.temp_folder("install")
drive = g.drive_c(folder)
g.installed_mail_client(drive, os.path.join("Program Files", "Mozilla Thunderbird"), "thunderbird.exe")
g.installed_mail_client(drive, os.path.join("Program Files", "Microsoft Office", "root", "Office16"), "outlook.exe")
tmp = os.path.join(folder, "tmp")
os.makedirs(tmp)
recorder, calls = g.shell_recorder(folder, "started.txt")
signing = os.path.join(g.BUILD, "fixtures", "signing")
for source, target in (("maker-signed.exe", "tb-setup.exe"), ("unsigned.exe", "ol-setup.exe"),
                       ("name-ou.exe", "ol32-setup.exe")):
    with open(os.path.join(signing, source), "rb") as f, open(os.path.join(folder, target), "wb") as out:
        out.write(f.read())
server = g.HttpServer(folder)

# Reports the buttons and whether the overlay is there, every 300 ms.
REPORTER = ('<img src="data:," style="display:none" onerror="setInterval(function(){'
            "var b=[].map.call(document.querySelectorAll('.entry a'),function(a){var r=a.getBoundingClientRect();"
            "return [a.textContent,a.parentNode.querySelector('.entryTitle').textContent,r.left+r.width/2,r.top+r.height/2]});"
            "(new Image()).src='%s?'+encodeURIComponent(JSON.stringify({buttons:b,"
            "overlay:!!document.getElementById('fullPageOverlay'),t:Date.now()}));"
            '},300)">') % server.url("/report")
products = {
    "TBAddIn": {"name": "Thunderbird add-in" + REPORTER,
                "windows": {"description": {"EN": "signed"}, "64": [{"url": server.url("/file/tb-setup.exe")}]}},
    "OLClassicAddIn": {"name": "Outlook add-in",
                   "windows": {"description": {"EN": "unsigned"}, "64": [{"url": server.url("/file/ol-setup.exe")}],
                               "32": [{"url": server.url("/file/ol32-setup.exe")}]}},
}
with open(os.path.join(folder, "update.json"), "w") as f:
    json.dump(products, f)


def wait_report(condition, timeout=30):
    return g.wait_report(server, condition, timeout=timeout)


def started():
    return g.recorded(calls)


try:
    env = g.setup_environment(tmp, recorder)
    proc = g.start_program(server.url("/file/update.json"), drive, env=env)
    window = g.wait_window("quillbox setup selector", proc.pid)
    report = wait_report(lambda r: len(r["buttons"]) == 3)
    signed = [b for b in report["buttons"] if b[1].startswith("Thunderbird")][0]
    unsigned = [b for b in report["buttons"] if b[1].startswith("Outlook") and "64" in b[0]][0]
    impostor = [b for b in report["buttons"] if b[1].startswith("Outlook") and "32" in b[0]][0]

    g.click_in(window, *signed[2:4])
    deadline = time.time() + 30
    while time.time() < deadline and not started():
        time.sleep(0.2)
    g.check(started() == [os.path.join(tmp, "tb-setup.exe")], "the signed setup was downloaded and started")
    boxes = g.windows(g.BOX_TITLE, proc.pid)
    g.check(boxes == [], "no message for a valid setup")
    g.check(wait_report(lambda r: not r["overlay"]) is not None, "the overlay is gone after the reply")
    g.click_in(window, *unsigned[2:4])
    box = g.wait_window(g.BOX_TITLE, proc.pid)
    g.screenshot("install-unsigned-errsig")
    g.check(wait_report(lambda r: r["overlay"], 10)["overlay"], "the page is busy while the box is open")
    g.key(box, "Return")
    g.check(g.wait_gone(box), "OK closes the box")
    g.check(wait_report(lambda r: not r["overlay"])["overlay"] is False, "the overlay is gone after the reply")
    g.check(not os.path.exists(os.path.join(tmp, "ol-setup.exe")), "the rejected download is removed")
    g.click_in(window, *impostor[2:4])
    box = g.wait_window(g.BOX_TITLE, proc.pid)
    g.screenshot("install-impostor-errsig")
    g.key(box, "Return")
    g.check(g.wait_gone(box), "OK closes the box")
    g.check(wait_report(lambda r: not r["overlay"])["overlay"] is False, "the overlay is gone after the reply")
    g.check(not os.path.exists(os.path.join(tmp, "ol32-setup.exe")), "the impostor's download is removed")
    time.sleep(1)
    g.check(started() == [os.path.join(tmp, "tb-setup.exe")], "neither the unsigned nor the impostor's setup was started")
    g.close(window)
    g.check(g.wait_exit(proc) == 0, "closed with exit code 0")
finally:
    server.stop()
    g.cleanup(folder)
