"""The buttons of the message boxes and of the proxy dialog read as the
desktop's language has them: GTK's own translations for English, German and
French desktops, the language chosen from LC_ALL, LC_MESSAGES and LANG in
that order, as the program's own texts are. The shortcuts keep working with
translated labels: Return in the dialog, Escape in the OK box."""
import json
import os
import subprocess

import guitest as g

DRIVER = os.path.join(g.BUILD, "input-dialog-driver")
DIALOG_TITLE = "   Enter proxy server"

ENGLISH = {"yesno": ["Yes", "No"], "ok": ["OK"], "dialog": ["OK", "Cancel"]}
GERMAN = {"yesno": ["Ja", "Nein"], "ok": ["OK"], "dialog": ["OK", "Abbrechen"]}
FRENCH = {"yesno": ["Oui", "Non"], "ok": ["Valider"], "dialog": ["Valider", "Annuler"]}

# (what, environment, expected labels)
CASES = [
    ("English desktop", {"LANG": "en_US.UTF-8"}, ENGLISH),
    ("German desktop", {"LANG": "de_DE.UTF-8"}, GERMAN),
    ("French desktop", {"LANG": "fr_FR.UTF-8"}, FRENCH),
    ("LC_ALL before LANG", {"LANG": "de_DE.UTF-8", "LC_ALL": "fr_FR.UTF-8"}, FRENCH),
    ("LC_MESSAGES before LANG", {"LANG": "fr_FR.UTF-8", "LC_MESSAGES": "de_DE.UTF-8"}, GERMAN),
    ("a language without texts of ours", {"LANG": "C.UTF-8"}, ENGLISH),
]

# (kind, driver arguments, window title, key that ends it, expected driver result)
KINDS = [
    ("yesno", ["--box", "20", "--title", g.BOX_TITLE], g.BOX_TITLE, "Return", "RESULT 6"),
    ("ok", ["--box", "0", "--title", g.BOX_TITLE], g.BOX_TITLE, "Escape", "RESULT 1"),
    ("dialog", ["--default", "kept"], DIALOG_TITLE, "Return", 'RESULT "kept"'),
]


def run(env, kind, args, title, key):
    full_env = dict(os.environ)
    for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"):
        full_env.pop(name, None)
    full_env.update(env)
    proc = subprocess.Popen([DRIVER, "--labels", *args], stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                            text=True, env=full_env)
    try:
        window = g.wait_window(title, proc.pid)
        g.screenshot("labels-%s-%s" % (env.get("LC_ALL") or env.get("LC_MESSAGES") or env["LANG"], kind),
                     window, settle=0.2)
        g.key(window, key)
        out, _ = proc.communicate(timeout=30)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    lines = out.splitlines()
    labels = [json.loads(l[len("BUTTONS "):]) for l in lines if l.startswith("BUTTONS ")]
    results = [l for l in lines if l.startswith("RESULT ")]
    return (labels[0] if labels else None), (results[0] if results else None)


for what, env, expected in CASES:
    for kind, args, title, key, result in KINDS:
        labels, got = run(env, kind, args, title, key)
        g.check(labels == expected[kind], "%s, %s: the buttons read %r (got %r)" % (what, kind, expected[kind], labels))
        g.check(got == result, "%s, %s: %s still ends it as before (%r)" % (what, kind, key, got))
