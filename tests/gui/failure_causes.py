"""A failure box says what happened, in the user's language, and its text
can be copied with Ctrl+C to pass on, whole or a part selected with the
mouse: the update list answered with a 404 page, under a German, an
English and a French locale."""
import guitest as g

CASES = [
    ("de_DE.UTF-8", "Der Server hat unter dieser Adresse keine Datei (HTTP 404).", "Keine"),
    ("en_US.UTF-8", "The server has no file at this address (HTTP 404).", "No"),
    ("fr_FR.UTF-8", "Le serveur n'a aucun fichier à cette adresse (HTTP 404).", "Pas"),
]


def copied_after(box, wanted):
    """Ctrl+C in the box, and the clipboard once it holds wanted (or after
    five seconds)."""
    g.key(box, "ctrl+c")
    text = ""
    for _ in range(50):
        text = g.clipboard()
        if text == wanted or wanted in text.split("\n\n")[-1:]:
            break
        g.time.sleep(0.1)
    return text

folder = g.temp_folder("causes")
drive = g.drive_c(folder)
server = g.HttpServer(folder)
try:
    for locale, cause, first_word in CASES:
        proc = g.start_program(server.url("/status/404"), drive, env={"LANG": locale, "LC_ALL": locale})
        try:
            box = g.wait_window(g.BOX_TITLE, proc.pid)
            g.screenshot("failure-cause-list-404-" + locale.split(".")[0], box)
            copied = copied_after(box, cause)
            g.check(copied.rstrip().endswith("\n\n" + cause),
                    "%s: Ctrl+C copies the box's text, the cause last after a blank line" % locale)
            g.check(copied.startswith(first_word + " "), "%s: the specified message comes first" % locale)
            # A double click on the first word selects it; Ctrl+C copies it alone.
            origin = g.geometry(box)
            g.xdotool("mousemove", str(origin["X"] + 70), str(origin["Y"] + 28))
            g.xdotool("click", "--repeat", "2", "--delay", "80", "1")
            g.check(copied_after(box, first_word) == first_word,
                    "%s: a word selected with the mouse is copied alone" % locale)
            g.close(box)
            g.check(g.wait_exit(proc) == 0, "%s: closing the box ends the program" % locale)
        finally:
            g.end_programs([proc])
finally:
    server.stop()
    g.cleanup(folder)
