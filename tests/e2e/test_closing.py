"""Closing never loses what the window holds: requests from the window manager and from signals
are all acted on, and a save that fails keeps the window open and says so."""
import os
import re
import shutil
import signal
import subprocess
import unittest

from testkit.conffile import THREE_GROUPS, file, record
from testkit.harness import (CONFIG, CONFIG_DIR, ENDS_WITHIN, PROGRAM, Editor, XTestCase, in_read_only, locales,
                             read_only_possible)


# The window's languages: a German system, and one whose messages are in English as before.
GERMAN = {"LANG": "de_DE.UTF-8"}
ENGLISH = {"LC_ALL": "C"}

# THREE_GROUPS with the first group's outgoing number typed anew.
EDITED = file(record(1, 1, False, b"0401", (b"11", b"12")), record(2, 4, True, b"0309999"),
              record(3, 2, False, b"", (b"77",)))


class Closing(XTestCase):
    def setUp(self):
        shutil.rmtree(CONFIG_DIR, True)
        os.makedirs(CONFIG_DIR)

    def start(self, content=THREE_GROUPS, locate=True, language=ENGLISH):
        if os.path.isdir(CONFIG):
            os.rmdir(CONFIG)
        with open(CONFIG, "wb") as f:
            f.write(content)
        editor = Editor(self.xserver, PROGRAM, locate=locate, LOCPATH=locales(), **language)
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
                self.assertEqual(editor.process.wait(ENDS_WITHIN), 0, editor.stderr())
                self.assertEqual(self.read(), EDITED)

    def test_a_value_refused_at_a_signal_is_dropped_with_a_line_that_says_so(self):
        english = 'Warning: Controller: the typed value "40" was discarded: it is outside the range 1–32'
        german = "Warnung: Controller: der eingegebene Wert „40“ wurde verworfen: er liegt außerhalb des Bereichs 1–32"
        cases = [(sig, ENGLISH, english) for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)]
        cases.append((signal.SIGTERM, GERMAN, german))
        for sig, language, line in cases:
            with self.subTest(sig.name, language=language):
                editor = self.start(language=language)
                editor.click_value("ctrl")
                editor.replace_text("40")  # outside 1-32, still open in its editor
                editor.process.send_signal(sig)
                self.assertEqual(editor.process.wait(ENDS_WITHIN), 0, editor.stderr())
                self.assertEqual(self.read(), THREE_GROUPS)
                self.assertEqual(messages(editor), [line])

    def test_the_messages_come_in_the_window_language(self):
        """A damaged file, then two closes that cannot save: every line in one language, and in
        English exactly the lines of before. Each failed save is one line, which names the file
        once; the system's words for its error end it."""
        damaged = THREE_GROUPS + b"\1"  # a byte after the last record
        english = {
            "damaged": "Warning: configuration file '%s' is damaged: read the 3 line groups before the "
                       "damage; its original content is kept beside it when it is next saved" % CONFIG,
            "failed": "Error: configuration file '%s' was not saved: can't replace it (error 21: " % CONFIG,
        }
        german = {
            "damaged": "Warnung: die Konfigurationsdatei \u201e%s\u201c ist besch\u00e4digt: die 3 "
                       "Leitungsgruppen vor der besch\u00e4digten Stelle wurden gelesen; ihr "
                       "urspr\u00fcnglicher Inhalt wird beim n\u00e4chsten Speichern daneben "
                       "aufbewahrt" % CONFIG,
            "failed": "Fehler: die Konfigurationsdatei \u201e%s\u201c wurde nicht gespeichert: sie kann "
                      "nicht ersetzt werden (Fehler 21: " % CONFIG,
        }
        for language, texts in ((GERMAN, german), (ENGLISH, english)):
            with self.subTest(language=language):
                editor = self.start(damaged, language=language)
                os.remove(CONFIG)
                os.mkdir(CONFIG)  # its place taken by a folder: no save can succeed
                before = editor.screen()
                editor.request_close()
                editor.settle(before, "the window to say why it stays")
                self.assertEqual(editor.close(), 1, editor.stderr())
                said = messages(editor)
                order = ["damaged", "failed", "failed"]
                self.assertEqual(len(said), len(order), said)
                for line, what in zip(said, order):
                    if what == "failed":
                        self.assertTrue(line.startswith(texts[what]) and line.endswith(")"), line)
                        self.assertEqual(line.count(CONFIG), 1, line)
                    else:
                        self.assertEqual(line, texts[what])
                os.rmdir(CONFIG)

    def test_a_failed_save_keeps_the_window_open_and_says_why(self):
        cases = [("closed again with nothing changed: ends without saving", None, 1),
                 ("closed again once the cause is gone: saves", lambda: os.rmdir(CONFIG), 0)]
        for name, remedy, status in cases:
            with self.subTest(name):
                editor = self.start()
                editor.click_value("outbound")
                editor.replace_text("0401")
                before = editor.screen()
                editor.key("Return")
                editor.settle(before, "the value taken")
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
                said = len(messages(editor))
                self.assertEqual(editor.close(), status, editor.stderr())
                if status == 0:
                    self.assertEqual(self.read(), EDITED)
                else:
                    self.assertTrue(os.path.isdir(CONFIG))
                    # The close that gives up says so in one line: the save's, naming the file.
                    last = messages(editor)[said:]
                    self.assertEqual(len(last), 1, editor.stderr())
                    self.assertTrue(last[0].startswith("Error: configuration file '%s' was not saved: " % CONFIG),
                                    last[0])

    def test_on_a_read_only_file_system_the_window_opens_and_closes_as_after_a_failed_save(self):
        """Root on a read-only file system: the window opens on the file, standard error says
        why (the bar too, which the start's suite reads), and no pkexec. A close with nothing
        changed gives up at once; one after a change stays, and the next gives up. Each close that
        gives up is one line more, and status 1."""
        if not read_only_possible():
            self.skipTest("no mount namespace here")
        for edit in (False, True):
            with self.subTest("changed" if edit else "unchanged"):
                with open(CONFIG, "wb") as f:
                    f.write(THREE_GROUPS)
                editor = Editor(self.xserver, in_read_only(CONFIG_DIR, PROGRAM), locate=edit, LC_ALL="C")
                self.addCleanup(editor.kill)
                start = messages(editor)
                self.assertEqual(len(start), 1, editor.stderr())
                self.assertIn("Cannot replace the configuration file %s (error 30: " % CONFIG, start[0])
                self.assertNotIn("pkexec", editor.stderr())
                if edit:
                    # From the keyboard, from the list, which a click gives it: the bar stands where
                    # the clicks would find the sheet.
                    editor.click_row(1)
                    for key, what in (("Tab", "the focus in the sheet"), ("Return", "its editor")):
                        before = editor.screen()
                        editor.key(key)
                        editor.settle(before, what)
                    editor.replace_text("5")
                    before = editor.screen()
                    editor.key("Return")
                    editor.settle(before, "the value taken, and the bar gone with the change")
                    before = editor.screen()
                    editor.request_close()
                    editor.settle(before, "the window to say why it stays")
                    self.assertIsNone(editor.process.poll())
                said = len(messages(editor))
                self.assertEqual(editor.close(), 1, editor.stderr())
                last = messages(editor)[said:]
                self.assertEqual(len(last), 1, editor.stderr())
                self.assertIn("was not saved: can't create a new file beside it (error 30: ", last[0])
                self.assertEqual(self.read(), THREE_GROUPS)

    def test_a_start_on_a_read_only_file_system_leaves_gtk_nothing_to_complain_of(self):
        """German, whose bar is the taller: the window manager's first answer to the mapped window
        gives the bar almost no width for a moment, and the window must not be grown for that."""
        if not read_only_possible():
            self.skipTest("no mount namespace here")
        for language, env in (("German", GERMAN), ("English", ENGLISH)):
            with self.subTest(language):
                with open(CONFIG, "wb") as f:
                    f.write(THREE_GROUPS)
                editor = Editor(self.xserver, in_read_only(CONFIG_DIR, PROGRAM), locate=False,
                                LOCPATH=locales(), **env)
                self.addCleanup(editor.kill)
                editor.still("the window at its size, its bar in it")
                self.assertEqual(editor.close(), 1, editor.stderr())
                self.assertEqual([l for l in messages(editor) if re.search(r"Gtk-(CRITICAL|WARNING)", l)], [])
                self.assertEqual(self.read(), THREE_GROUPS)

    def test_no_close_request_is_dropped(self):
        """Many starts, each closed once as soon as its window appears, or, half of them, as soon as
        the window shows a value typed into the sheet's open editor: every one must save what the
        window holds and end."""
        runs = int(os.environ.get("REVIDEVED_CLOSE_RUNS", "100"))
        typed = file(record(1, 5, False, b"0301234", (b"11", b"12")), record(2, 4, True, b"0309999"),
                     record(3, 2, False, b"", (b"77",)))
        missed = []
        for run in range(runs):
            editing = run % 2 == 1
            editor = self.start(locate=editing)
            inode = os.stat(CONFIG).st_ino
            if editing:
                editor.click_value("lines")
                editor.replace_text("5")  # still open in the editor
            editor.request_close()
            try:
                editor.process.wait(ENDS_WITHIN)
            except subprocess.TimeoutExpired:
                missed.append((run, "still open"))
                editor.kill()
                continue
            if os.stat(CONFIG).st_ino == inode:
                missed.append((run, "not saved"))
            elif self.read() != (typed if editing else THREE_GROUPS):
                missed.append((run, self.read().hex(" ")))
        self.assertEqual(missed, [], "%d of %d close requests dropped" % (len(missed), runs))


def messages(editor):
    """What the program said on standard error, one message a line, without the time before it."""
    return [re.sub(r"^[0-9:.]+: ", "", line) for line in editor.stderr().splitlines() if line.strip()]


if __name__ == "__main__":
    unittest.main()
