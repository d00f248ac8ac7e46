"""The end of a Windows session under Wine, with an edit made in the window: `wineboot --end-session`
sends every top-level window WM_QUERYENDSESSION and then WM_ENDSESSION, as Windows does at log-off
(`--shutdown` alone sends neither). The edit reaches the file; a save that fails at that moment
vetoes the query, and the session waits with the window and its bar."""
import os
import unittest

from testkit import wine
from testkit.wine import BUILD, CONF, WineProgram, wait_for

from testkit import conffile

PROGRAM = os.path.join(BUILD, "revideved.exe")
ONE = conffile.file(conffile.record(1, 1, False, b"0301234", (b"11",)))


class EndOfSession(wine.WineTestCase):
    def setUp(self):
        super().setUp()
        if os.path.isdir(CONF):
            os.rmdir(CONF)
        with open(CONF, "wb") as f:
            f.write(ONE)
        # What the program says goes to the debugger, which Wine traces on these channels.
        self.editor = WineProgram(self.xserver, PROGRAM, LANG="de_DE.UTF-8", LOCPATH=self.locpath,
                                  WINEDEBUG="+debugstr,warn+seh")
        self.addCleanup(self.editor.kill)
        self.editor.click_and_key("Insert")  # a second group

    def end_session(self):
        return wine.wine(self.xserver, "wineboot", "--end-session", timeout=60)

    def test_the_edit_reaches_the_file(self):
        self.end_session()
        self.assertEqual(self.editor.process.wait(30), 0, self.editor.stderr())
        with open(CONF, "rb") as f:
            groups = f.read()
        self.assertEqual(groups, conffile.file(conffile.record(1, 1, False, b"0301234", (b"11",)),
                                               conffile.record(1, 1)), groups.hex(" "))

    def test_a_save_that_fails_holds_the_session_with_the_bar(self):
        os.remove(CONF)
        os.mkdir(CONF)  # its place taken by a folder: no save can succeed
        self.addCleanup(lambda: os.path.isdir(CONF) and os.rmdir(CONF))
        before = self.editor.settled()
        result = self.end_session()
        self.assertNotEqual(result.returncode, 0, "the session ended: " + result.stderr)
        wait_for(lambda: self.editor.pixels() != before, 10, "the bar that says why")
        # After the session's end it refused, the window still takes edits: the program goes on.
        self.editor.click_and_key("Insert")
        self.assertIsNone(self.editor.process.poll(), self.editor.stderr())
        self.assertIn("wurde nicht gespeichert", self.editor.stderr())   # in the system's German
        self.assertTrue(os.path.isdir(CONF))
        self.assertEqual(os.listdir(CONF), [])


if __name__ == "__main__":
    unittest.main()
