"""The whole window from the keyboard alone, as a user who has no mouse: select, edit every
property (the list of incoming numbers in its dialog too), the four commands, close. No mouse
event is sent. Under a window manager only: without one the window has no keyboard focus."""
import os
import shutil
import subprocess
import time
import unittest

from conffile import THREE_GROUPS, file, record
from harness import BUILD, Editor, XTestCase, wait_for

PROGRAM = os.path.join(BUILD, "revideved-e2e")
CONFIG_DIR = os.path.join(BUILD, "e2e", "etc")
CONFIG = os.path.join(CONFIG_DIR, "ostrelfsp.conf")


@unittest.skipUnless(os.environ.get("REVIDEVED_WM"), "keyboard focus needs a window manager")
class Keyboard(XTestCase):
    def setUp(self):
        shutil.rmtree(CONFIG_DIR, True)
        os.makedirs(CONFIG_DIR)
        with open(CONFIG, "wb") as f:
            f.write(THREE_GROUPS)
        self.editor = Editor(self.xserver, PROGRAM, locate=False, LC_ALL="C")
        self.addCleanup(self.editor.kill)

    def send(self, key):
        if key.startswith("type:"):
            subprocess.run(["xdotool", "type", "--delay", "30", key[5:]], env=self.editor.env,
                           check=True)
        else:
            subprocess.run(["xdotool", "key", key], env=self.editor.env, check=True)

    def press(self, *keys):
        """Each key in turn, waiting after each for the window to stop changing."""
        for key in keys:
            self.send(key)
            last = None
            while True:
                time.sleep(0.15)
                now = self.editor.screen().pixels
                if now == last:
                    break
                last = now

    def dialog(self):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Incoming numbers"],
                               env=self.editor.env, capture_output=True, text=True).stdout.split()
        return found[0] if found else None

    def test_everything_without_a_mouse(self):
        self.press("Down")                                   # the list has the focus: group 2
        self.press("Tab", "Down", "Down")                    # into the sheet, to Controller
        self.press("Return", "ctrl+a", "type:7", "Return")
        self.press("Down", "Return", "ctrl+a", "type:3", "Return")   # Leitungen
        self.press("Down", "Return", "Up", "Escape")         # CLIP: True becomes False
        self.press("Down", "Return", "ctrl+a", "type:0401", "Return")
        self.press("Down", "F4")                             # the incoming numbers' dialog
        wait_for(self.dialog, 10, "the incoming numbers' dialog")
        # Enter edits the new entry and ends the editing; Tab, Tab reaches OK.
        for key in ["Return", "type:99", "Return", "Tab", "Tab", "Return"]:
            time.sleep(0.5)
            self.send(key)
        wait_for(lambda: self.dialog() is None, 10, "the dialog to close")
        self.press("shift+Tab")                              # out of the sheet, to the list
        self.press("Insert")                                 # Add: a fourth group, selected
        self.press("alt+Up")                                 # Up: above group 3
        self.press("Up", "alt+Down")                         # group 2 down, below the new one
        self.press("Down", "Delete")                         # Delete group 3
        self.assertEqual(self.editor.close(), 0, self.editor.stderr())
        with open(CONFIG, "rb") as f:
            self.assertEqual(f.read(), file(record(1, 1, False, b"0301234", (b"11", b"12")),
                                            record(1, 1, False, b""),
                                            record(7, 3, False, b"0401", (b"99",))))


if __name__ == "__main__":
    unittest.main()
