"""The window shown while the update list loads, in the Windows program
under Wine: a list that never comes brings it up (title, text in the
active language, a marquee progress bar, Cancel labelled by the system and
holding the focus, 340 x 118 at 96 DPI, centred on the screen), and Escape,
a click on Cancel or the close button ends the program with exit code 0
and no box. Cancel's label is the system's (English under Wine 8, which
does not tell its labels)."""
import os
import time

import winetest as w

PROGRAM = os.path.join(w.BUILD, "quillbox-test.exe")
CLASS = "QuillboxBusyWindow"
PBS_MARQUEE = 0x08

# The web view runtime is there: no question before the list.
os.makedirs(w.drive_c("Program Files (x86)", "Microsoft", "EdgeWebView", "Application"), exist_ok=True)
folder = w.temp_folder("busy-window")
servers = w.Servers(folder, proxies=False, tls=False)


def start(env=None):
    extra = {"QUILLBOX_TEST_UPDATE_LIST_URL": servers.http + "/late/600/file/update.json"}
    extra.update(env or {})
    return w.Program(PROGRAM, env=extra)


def ends_without_box(program, what):
    started = time.time()
    code = program.wait(30)
    print("%s: the program ended %.0f ms after the request" % (what, (time.time() - started) * 1000))
    w.check(code == 0, "%s ends the program with exit code 0" % what)
    report = w.probe()
    w.check(w.find(report, title=w.BOX_TITLE) is None and w.find(report, cls="QuillboxMainWindow") is None,
            "%s: no box and no main window" % what)


try:
    # (locale, text, Cancel's label: the system's where it tells it)
    german_cancel = "Abbrechen" if w.system_button_labels() else "Cancel"
    for lc_all, text, cancel_label in (("C.UTF-8", "Loading the list of setups...", "Cancel"),
                                       ("de_DE.UTF-8", "Die Liste der Setups wird geladen...", german_cancel)):
        program = start({"LC_ALL": lc_all})
        found, report = w.wait_probe(cls=CLASS)
        x = w.x_window(w.BOX_TITLE)
        w.screenshot("wine-busy-window-%s" % lc_all.split(".")[0], x)
        w.check(found["title"] == w.BOX_TITLE, "%s: titled %r" % (lc_all, w.BOX_TITLE))
        w.check(found["client"] == [340, 118], "%s: 340 x 118 at 96 DPI (%r)" % (lc_all, found["client"]))
        left, top, right, bottom = found["window"]
        w.check((left, top) == ((report["screen"][0] - (right - left)) // 2,
                                (report["screen"][1] - (bottom - top)) // 2), "%s: centred on the screen" % lc_all)
        w.check(w.child(found, "static", text) is not None, "%s: the text reads %r" % (lc_all, text))
        progress = w.child(found, "msctls_progress32")
        w.check(progress is not None and progress["style"] & PBS_MARQUEE, "%s: an indeterminate progress" % lc_all)
        buttons = [c for c in found["children"] if c["class"].lower() == "button"]
        labels = [c["text"].replace("&", "") for c in buttons]
        w.check(labels == [cancel_label], "%s: one button, labelled %r (%r)" % (lc_all, cancel_label, labels))
        w.check(buttons and found["focus"] == buttons[0]["hwnd"], "%s: Cancel has the focus" % lc_all)
        w.key(x, "Escape")
        ends_without_box(program, "%s: Escape" % lc_all)

    # A click on Cancel, and the close button (Alt+F4 on an unmanaged window).
    for what, give_up in (("a click on Cancel", "click"), ("the close request", "alt+F4")):
        program = start()
        found, _ = w.wait_probe(cls=CLASS)
        x = w.x_window(w.BOX_TITLE)
        if give_up == "click":
            cancel = w.child(found, "button")
            # The X window is the whole window; the button's place is in client coordinates.
            dx = found["client_origin"][0] - found["window"][0]
            dy = found["client_origin"][1] - found["window"][1]
            cx = dx + cancel["rect"][0] + cancel["rect"][2] // 2
            cy = dy + cancel["rect"][1] + cancel["rect"][3] // 2
            w.xdotool("mousemove", "--window", x, str(cx), str(cy))
            w.xdotool("click", "1")
        else:
            w.key(x, give_up)
        ends_without_box(program, what)
finally:
    servers.stop()
    import shutil
    shutil.rmtree(folder, ignore_errors=True)
