"""A failure box says what happened, in the user's language, and its text
can be copied with Ctrl+C to pass on: the update list answered with a 404
page, under a German, an English and a French locale."""
import guitest as g

CASES = [
    ("de_DE.UTF-8", "Der Server hat unter dieser Adresse keine Datei (HTTP 404)."),
    ("en_US.UTF-8", "The server has no file at this address (HTTP 404)."),
    ("fr_FR.UTF-8", "Le serveur n'a aucun fichier à cette adresse (HTTP 404)."),
]

folder = g.temp_folder("causes")
drive = g.drive_c(folder)
server = g.HttpServer(folder)
try:
    for locale, cause in CASES:
        proc = g.start_program(server.url("/status/404"), drive, env={"LANG": locale, "LC_ALL": locale})
        try:
            box = g.wait_window(g.BOX_TITLE, proc.pid)
            g.screenshot("failure-cause-list-404-" + locale.split(".")[0], box)
            g.key(box, "ctrl+c")
            copied = ""
            for _ in range(50):
                copied = g.clipboard()
                if cause in copied:
                    break
                g.time.sleep(0.1)
            g.check(copied.rstrip().endswith("\n\n" + cause),
                    "%s: Ctrl+C copies the box's text, the cause last after a blank line" % locale)
            g.check(copied.startswith(("Keine", "No valid", "Pas de")),
                    "%s: the specified message comes first" % locale)
            g.close(box)
            g.check(g.wait_exit(proc) == 0, "%s: closing the box ends the program" % locale)
        finally:
            g.end_programs([proc])
finally:
    server.stop()
    g.cleanup(folder)
