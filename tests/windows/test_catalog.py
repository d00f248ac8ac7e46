"""The toolkit's German catalog for Windows holds the messages the programs hold, and no others: the
script that cuts it down, on a few hand-made entries, and the catalog the build made."""
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(SOURCE, "scripts", "toolkit-catalog.py")
BUILD = os.environ.get("REVIDEVED_BUILD", os.path.join(SOURCE, "build-windows"))

CATALOG = r'''msgid ""
msgstr ""
"Language: de\n"
"Content-Type: text/plain; charset=UTF-8\n"
"Content-Transfer-Encoding: 8bit\n"
"Plural-Forms: nplurals=2; plural=(n!=1);\n"

msgid "False"
msgstr "Falsch"

msgid ""
"A message on two lines\n"
"with a \"quote\""
msgstr "Zwei Zeilen"

msgid "Wide"
msgstr "Breit"

msgid "%d file"
msgid_plural "%d files"
msgstr[0] "%d Datei"
msgstr[1] "%d Dateien"

msgctxt "keyboard key"
msgid "Ins"
msgstr "Einfg"

msgid "Not in the program"
msgstr "Nicht im Programm"

msgid "Fals"
msgstr "Nur ein Teil"
'''

# What a program holds: narrow literals, a wide one, each ended by its zero.
PROGRAM = (b"\0False\0A message on two lines\nwith a \"quote\"\0%d file\0%d files\0Ins\0"
           b"keyboard key\0" + "Wide".encode("utf-16-le") + b"\0\0")


def cut(catalog, program):
    with tempfile.TemporaryDirectory() as folder:
        paths = [os.path.join(folder, name) for name in ("in.po", "out.po", "program.exe")]
        with open(paths[0], "w", encoding="utf-8") as f:
            f.write(catalog)
        with open(paths[2], "wb") as f:
            f.write(program)
        subprocess.run([sys.executable, SCRIPT, *paths], check=True, capture_output=True)
        with open(paths[1], encoding="utf-8") as f:
            return f.read()


def translations(mo):
    """msgid -> msgstr of a compiled catalog, as msgunfmt reads it back."""
    po = subprocess.run(["msgunfmt", "--no-wrap", mo], check=True, capture_output=True, text=True).stdout
    pairs, msgid = {}, None
    for line in po.splitlines():
        if line.startswith("msgid "):
            msgid = line[7:-1]
        elif line.startswith(("msgstr ", "msgstr[0] ")) and msgid is not None:
            pairs[msgid] = line.split(" ", 1)[1][1:-1]
    return pairs


class TheCut(unittest.TestCase):
    def test_only_what_the_program_holds_is_kept(self):
        kept = cut(CATALOG, PROGRAM)
        for held in ('msgstr "Falsch"', 'msgstr "Zwei Zeilen"', 'msgstr "Breit"', 'msgstr[1] "%d Dateien"',
                     'msgstr "Einfg"', '"Plural-Forms: nplurals=2; plural=(n!=1);\\n"'):
            self.assertIn(held, kept)
        # Not there at all, and there only as the start of a longer text.
        self.assertNotIn("Nicht im Programm", kept)
        self.assertNotIn("Nur ein Teil", kept)

    def test_what_is_kept_compiles(self):
        with tempfile.TemporaryDirectory() as folder:
            po, mo = os.path.join(folder, "kept.po"), os.path.join(folder, "kept.mo")
            with open(po, "w", encoding="utf-8") as f:
                f.write(cut(CATALOG, PROGRAM))
            subprocess.run(["msgfmt", "--check", "-o", mo, po], check=True)
            self.assertEqual(translations(mo)["False"], "Falsch")


class TheBuiltCatalog(unittest.TestCase):
    def test_it_has_what_the_window_and_its_dialog_say_and_far_less_than_all(self):
        mo = os.path.join(BUILD, "de", "LC_MESSAGES", "wxstd-3.2.mo")
        whole = translations("/usr/share/locale/de/LC_MESSAGES/wxstd-3.2.mo")
        built = translations(mo)
        # The sheet's yes and no, the list dialog's buttons, the names of the keys that the menu and the
        # tooltips show, the log's prefixes.
        for msgid in ("True", "False", "&OK", "&Cancel", "Ins", "Del", "Insert", "Delete", "Up", "Down", "Ctrl+",
                      "Alt+", "Warning: ", "Error: "):
            self.assertEqual(built.get(msgid), whole[msgid], msgid)
        self.assertLess(len(built), len(whole) * 3 // 4)


if __name__ == "__main__":
    unittest.main()
