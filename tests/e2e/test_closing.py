"""Closing never loses what the window holds: requests from the window manager and from signals
are all acted on, and a save that fails keeps the window open and says so."""
import os
import shutil
import signal
import subprocess
import time
import unittest

from conffile import THREE_GROUPS, file, record
from harness import BUILD, Editor, XTestCase

PROGRAM = os.path.join(BUILD, "revideved-e2e")
CONFIG_DIR = os.path.join(BUILD, "e2e", "etc")  # the folder that this build of the program uses
CONFIG = os.path.join(CONFIG_DIR, "ostrelfsp.conf")

# THREE_GROUPS with the first group's outgoing number typed anew.
EDITED = file(record(1, 1, False, b"0401", (b"11", b"12")), record(2, 4, True, b"0309999"),
              record(3, 2, False, b"", (b"77",)))


class Closing(XTestCase):
    def setUp(self):
        shutil.rmtree(CONFIG_DIR, True)
        os.makedirs(CONFIG_DIR)

    def start(self, content=THREE_GROUPS, locate=True):
        if os.path.isdir(CONFIG):
            os.rmdir(CONFIG)
        with open(CONFIG, "wb") as f:
            f.write(content)
        editor = Editor(self.xserver, PROGRAM, locate=locate, LC_ALL="C")
        self.addCleanup(editor.kill)
        return editor

    def read(self):
        with open(CONFIG, "rb") as f:
            return f.read()

    def test_logout_shutdown_and_ctrl_c_save_as_a_close_does(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(sig.name):
                editor = self.start()
                editor.click_value("outbound")
                editor.replace_text("0401")  # still open in the editor, as at any moment
                editor.process.send_signal(sig)
                self.assertEqual(editor.process.wait(10), 0, editor.stderr())
                self.assertEqual(self.read(), EDITED)

    def test_a_failed_save_keeps_the_window_open_and_says_why(self):
        cases = [("closed again with nothing changed: ends without saving", None, 1),
                 ("closed again once the cause is gone: saves", lambda: os.rmdir(CONFIG), 0)]
        for name, remedy, status in cases:
            with self.subTest(name):
                editor = self.start()
                editor.click_value("outbound")
                editor.replace_text("0401")
                editor.key("Return")
                os.remove(CONFIG)
                os.mkdir(CONFIG)  # its place taken by a folder: no save can succeed
                before = editor.screen()
                editor.request_close()
                editor.settle(before, "the window to say why it stays")
                self.assertIsNone(editor.process.poll())
                self.assertIn(CONFIG, editor.stderr())
                if remedy is None:
                    editor.save_screenshot("save-failed.png")
                else:
                    remedy()
                self.assertEqual(editor.close(), status, editor.stderr())
                if status == 0:
                    self.assertEqual(self.read(), EDITED)
                else:
                    self.assertTrue(os.path.isdir(CONFIG))
                    self.assertIn("without saving", editor.stderr())

    def test_no_close_request_is_dropped(self):
        """Many starts, each closed once soon after its window appears, half of them with an
        editor open in the sheet: every one must save and end."""
        runs = int(os.environ.get("REVIDEVED_CLOSE_RUNS", "100"))
        missed = []
        for run in range(runs):
            editing = run % 2 == 1
            editor = self.start(locate=editing)
            inode = os.stat(CONFIG).st_ino
            if editing:
                editor.click_value("lines")
                editor.type("5")
            time.sleep(0.3)
            editor.request_close()
            try:
                editor.process.wait(10)
            except subprocess.TimeoutExpired:
                missed.append(run)
                editor.kill()
                continue
            if os.stat(CONFIG).st_ino == inode:
                missed.append(run)
        self.assertEqual(missed, [], "%d of %d close requests dropped" % (len(missed), runs))


if __name__ == "__main__":
    unittest.main()
