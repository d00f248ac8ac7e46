"""Logging out ends the session's X server under the editor: no close comes, and no signal that a
root program started through pkexec could get. What the window holds is saved all the same."""
import os
import re
import shutil
import unittest

from testkit.conffile import file, record
from testkit.harness import CONFIG, CONFIG_DIR, ENDS_WITHIN, PROGRAM, Editor, XServer, locales


G1 = record(1, 1, False, b"0301234", (b"11", b"12"))


def add_group(editor):
    before = editor.screen()
    top, height = editor.rows
    editor.click(40, top + height // 2)  # the first row, already selected: the list takes the keys
    editor.key("Insert")
    editor.settle(before, "the new group")


def type_lines(editor):
    editor.click_value("lines")
    editor.replace_text("5")  # still open in its editor: no Enter


def type_refused_controller(editor):
    add_group(editor)
    editor.click_value("ctrl")
    editor.replace_text("40")  # outside 1-32: left out, as a close that cannot wait leaves it


def block_the_file(editor):
    add_group(editor)
    os.remove(CONFIG)
    os.mkdir(CONFIG)  # its place taken by a folder: no save can succeed


class DisplayLost(unittest.TestCase):
    """Each case on an X server of its own, as each ends with the server killed."""

    def setUp(self):
        shutil.rmtree(CONFIG_DIR, True)
        os.makedirs(CONFIG_DIR)

    def start(self, language):
        if os.path.isdir(CONFIG):
            os.rmdir(CONFIG)
        with open(CONFIG, "wb") as f:
            f.write(file(G1))
        xserver = XServer()
        self.addCleanup(xserver.stop)
        editor = Editor(xserver, PROGRAM, LOCPATH=locales(), **language)
        self.addCleanup(editor.kill)
        return xserver, editor

    def test_the_window_saves_when_its_display_goes(self):
        english, german = {"LC_ALL": "C"}, {"LANG": "de_DE.UTF-8"}
        refused = 'Warning: Controller: the typed value "40" was discarded: it is outside the range 1\u201332'
        # The save's own line, and nothing after it.
        lost = "Error: configuration file '%s' was not saved: " % CONFIG
        lost_de = "Fehler: die Konfigurationsdatei \u201e%s\u201c wurde nicht gespeichert: " % CONFIG
        # name, what the user does, language, exit status, the file then, a line on standard error
        cases = [
            ("a group added", add_group, english, 0, file(G1, record(1, 1)), None),
            ("a value still being typed", type_lines, english, 0,
             file(record(1, 5, False, b"0301234", (b"11", b"12"))), None),
            ("a value its range refuses", type_refused_controller, english, 0, file(G1, record(1, 1)), refused),
            ("a save that fails", block_the_file, english, 1, None, lost),
            ("a save that fails, in German", block_the_file, german, 1, None, lost_de),
        ]
        for name, action, language, status, content, line in cases:
            with self.subTest(name):
                xserver, editor = self.start(language)
                action(editor)
                xserver.process.kill()
                self.assertEqual(editor.process.wait(ENDS_WITHIN), status, editor.stderr())
                if content is not None:
                    with open(CONFIG, "rb") as f:
                        self.assertEqual(f.read(), content)
                else:
                    self.assertTrue(os.path.isdir(CONFIG))
                said = [re.sub(r"^[0-9:.]+: ", "", l) for l in editor.stderr().splitlines()]
                if status == 1:
                    self.assertEqual(len(said), 1, said)
                    self.assertTrue(said[0].startswith(line), said)
                elif line is not None:
                    self.assertIn(line, said)
                elif status == 0:
                    self.assertEqual(said, [])

if __name__ == "__main__":
    unittest.main()
