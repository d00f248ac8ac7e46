"""The keyboard suite's walk through the Windows program under Wine: into the sheet and out again
with Tab, a value edited with Enter, the incoming numbers' dialog with F4, Insert, Delete, Alt+Up
and Alt+Down in the list, Alt+F4 to close; the edits reach the file. Wine gives the window the
keyboard once it is clicked, as Windows does: one click into the list, and keys only from then on.
Which setting the sheet selects when Tab enters it does not matter here: Up, as often as there are
rows, reaches its top from anywhere."""
import os
import subprocess
import time
import unittest

import wine
from wine import BUILD, CONF, WineProgram, XServer, wait_for

import conffile

PROGRAM = os.path.join(BUILD, "revideved.exe")
ROWS = 6  # the heading and five settings


class Keyboard(unittest.TestCase):
    def setUp(self):
        self.xserver = XServer()
        self.addCleanup(self.xserver.stop)
        wine.prepare(self.xserver)
        self.addCleanup(wine.end_wine)
        with open(CONF, "wb") as f:
            f.write(conffile.THREE_GROUPS)
        self.editor = WineProgram(self.xserver, PROGRAM, LANG="de_DE.UTF-8", LOCPATH=wine.locales())
        self.addCleanup(self.editor.kill)

    def press(self, *keys):
        """Each key in turn, waiting after each for the window to stop changing."""
        for key in keys:
            if key.startswith("type:"):
                wine.xdo(self.editor.env, "type", "--delay", "30", key[5:])
            else:
                self.editor.key(key)
            self.editor.settled()

    def dialog(self):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Eingehende Rufnummern"],
                               env=self.editor.env, capture_output=True, text=True).stdout.split()
        return [w for w in found if w != self.editor.window] or None

    def test_everything_after_one_click_with_the_keyboard(self):
        # The first group's row: the list takes the keys from now on.
        self.editor.click_and_key("Down", x=40, y=self.first_row())   # group 2
        self.press("Tab", "Down", *["Up"] * ROWS, "Down")             # into the sheet, to Controller
        self.press("Return", "ctrl+a", "type:7", "Return")
        self.press(*["Down"] * ROWS, "F4")                            # the incoming numbers' dialog
        wait_for(self.dialog, 10, "the incoming numbers' dialog")
        # Enter edits the new entry and ends the editing; Tab, Tab reaches OK.
        for key in ["Return", "type:99", "Return", "Tab", "Tab", "Return"]:
            time.sleep(0.5)
            self.press(key)
        wait_for(lambda: self.dialog() is None, 10, "the dialog to close")
        self.press("shift+Tab")                              # out of the sheet, to the list
        self.press("Insert")                                 # Add: a fourth group, selected
        self.press("alt+Up")                                 # Up: above group 3
        self.press("Up", "alt+Down")                         # group 2 down, below the new one
        self.press("Down", "Delete")                         # Delete group 3
        self.editor.key("alt+F4")
        self.assertEqual(self.editor.process.wait(30), 0, self.editor.stderr())
        with open(CONF, "rb") as f:
            self.assertEqual(f.read(), conffile.file(conffile.record(1, 1, False, b"0301234", (b"11", b"12")),
                                                     conffile.record(1, 1, False, b""),
                                                     conffile.record(7, 4, True, b"0309999", (b"99",))))

    def first_row(self):
        return 200


if __name__ == "__main__":
    unittest.main()
