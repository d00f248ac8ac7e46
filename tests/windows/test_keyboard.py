"""The keyboard suite's walk through the Windows program under Wine: into the sheet with Tab, a value
edited with Enter, the incoming numbers' dialog with F4 and its keys, out of the sheet with Shift+Tab,
Insert, Alt+Up, Up, Alt+Down, Down and Delete in the list, Alt+F4 to close; the edits reach the
file. Wine gives the window the keyboard once it is clicked, as Windows does: one click below the
list's rows, which leaves the first row current, and keys only from then on."""
import os
import shutil
import subprocess
import unittest

from testkit import wine
from testkit.harness import Screen
from testkit.wine import BUILD, CONF, WineProgram, wait_for

from testkit import conffile

PROGRAM = os.path.join(BUILD, "revideved.exe")


class WalkedByKeys(wine.WineTestCase):
    """The program on `contents`, on a system of `lang`, whose numbers' dialog has the `title`."""

    lang = "de_DE.UTF-8"
    contents = conffile.THREE_GROUPS
    title = "Eingehende Rufnummern"

    def setUp(self):
        super().setUp()
        with open(CONF, "wb") as f:
            f.write(self.contents)
        self.editor = WineProgram(self.xserver, PROGRAM, LANG=self.lang, LOCPATH=self.locpath)
        self.addCleanup(self.editor.kill)

    def send(self, key):
        if key.startswith("type:"):
            wine.xdo(self.editor.env, "type", "--delay", "40", key[5:])
        else:
            self.editor.key(key)

    def press(self, *steps):
        """Each step in turn, waiting after each for the window to show its effect and stop
        changing. A step is a key, a text to type ("type:..."), or a tuple of them sent together:
        the editor that Enter opens or closes looks like the value it shows but for its blinking
        caret, and Ctrl+A on a text that is all selected already shows nothing."""
        for step in steps:
            before = self.editor.pixels()
            for key in (step if isinstance(step, tuple) else (step,)):
                self.send(key)
            wait_for(lambda: self.editor.pixels() != before, 10, "the effect of %s" % (step,))
            self.editor.settled()

    def dialog(self):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", self.title],
                               env=self.editor.env, capture_output=True, text=True).stdout.split()
        return [w for w in found if w != self.editor.window] or None

    def in_dialog(self, *keys):
        """Each key in turn in the numbers' dialog, waiting after each for the dialog to show its
        effect and stop changing; the last one closes it."""
        dialog = wait_for(self.dialog, 10, "the incoming numbers' dialog")[0]
        shot = lambda: Screen(self.editor.env, dialog).pixels
        for key in keys[:-1]:
            before = shot()
            self.send(key)
            wait_for(lambda: shot() != before, 10, "the effect of " + key)
            wine.settled_pixels(self.editor.env, dialog)
        self.editor.key(keys[-1])
        wait_for(lambda: self.dialog() is None, 10, "the dialog to close")

    def saved(self):
        self.editor.key("alt+F4")
        self.assertEqual(self.editor.process.wait(30), 0, self.editor.stderr())
        with open(CONF, "rb") as f:
            return f.read()



class Keyboard(WalkedByKeys):
    def test_everything_after_one_click_with_the_keyboard(self):
        self.editor.click_and_key("Tab", x=40, y=150)            # into the sheet: Controller
        # The Enter that confirms the value shows nothing either: the Down after it does.
        self.press(("Return", "ctrl+a", "type:7"), ("Return", "Down"), "Down", "Down", "Down")
        self.editor.key("F4")                                    # the incoming numbers' dialog
        # Enter edits the selected number, Enter in the entry confirms it; past Add, Remove, Down
        # (Up has nowhere to go) and the entry, Tab reaches OK.
        self.in_dialog("Return", "type:99", "Return", "Tab", "Tab", "Tab", "Tab", "Tab", "Return")
        self.press("shift+Tab")                                  # out of the sheet, to the list
        self.press("Insert")                                     # a fourth group, selected
        self.press("alt+Up")                                     # above the third
        self.press("Up", "alt+Down")                             # the second below the new one
        self.press("Down", "Delete")                             # the third group deleted
        self.editor.key("alt+F4")
        self.assertEqual(self.editor.process.wait(30), 0, self.editor.stderr())
        with open(CONF, "rb") as f:
            self.assertEqual(f.read(), conffile.file(conffile.record(7, 1, False, b"0301234", (b"99", b"12")),
                                                     conffile.record(1, 1, False, b""),
                                                     conffile.record(2, 4, True, b"0309999")))

    def test_typed_text_shows_as_typed_and_is_taken_whole_or_refused(self):
        # The toolkit's validator dropped every character but digits and "-" as they were typed:
        # "2,5" became 25 and "7x.,-9" 7-9; text that is no number closed the editor on the old value.
        self.editor.click_and_key("Tab", x=40, y=150)            # into the sheet: Controller
        self.press(("Return", "ctrl+a", "type:+7"), ("Return", "Down"), "Up")   # taken: 7
        for typed in ("2,5", "7x.,-9", "abc"):
            self.press(("Return", "ctrl+a", "type:" + typed))
            self.press("Return")                                 # refused: the reason below the sheet
            self.press("Escape")                                 # the typing cancelled, and the reason
        self.assertEqual(self.saved(), conffile.file(conffile.record(7, 1, False, b"0301234", (b"11", b"12")),
                                                     conffile.record(2, 4, True, b"0309999"),
                                                     conffile.record(3, 2, False, b"", (b"77",))))

    def test_escape_in_the_numbers_dialog_changes_no_number_and_adds_none(self):
        # The toolkit's own dialog emptied the number here, and added an empty one for Insert.
        self.editor.click_and_key("Tab", x=40, y=150)
        self.press("Down", "Down", "Down", "Down")
        self.editor.key("F4")
        self.in_dialog("Return", "type:9", "Escape",             # a change to "11" cancelled
                       "Insert", "type:777", "Escape",           # a new number cancelled
                       "Insert", "type:30Ω", "Return", "Escape", # refused (code page 1252 has no Ω), then cancelled
                       "Insert", "type:7", "Return",             # the list's keys work on
                       "Tab", "Tab", "Tab", "Tab", "Tab",        # Add, Remove, Up, the entry, OK
                       "Return")
        self.assertEqual(self.saved(), conffile.file(conffile.record(1, 1, False, b"0301234", (b"11", b"12", b"7")),
                                                     conffile.record(2, 4, True, b"0309999"),
                                                     conffile.record(3, 2, False, b"", (b"77",))))

    def test_the_first_insert_after_f4_adds_a_number(self):
        # The list has the keyboard as the dialog appears: the first key acts in it.
        self.editor.click_and_key("Tab", x=40, y=150)
        self.press("Down", "Down", "Down", "Down")
        self.editor.key("F4")
        # The screen as the dialog first shows, for the guide.
        dialog = wait_for(self.dialog, 10, "the incoming numbers' dialog")[0]
        wine.settled_pixels(self.editor.env, dialog)
        folder = os.path.join(BUILD, "screenshots")
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["import", "-window", "root", os.path.join(folder, "numbers-dialog-windows.png")],
                       env=self.editor.env, check=True, timeout=60)
        self.in_dialog("Insert", "type:5", "Return",             # added, and confirmed
                       "Tab", "Tab", "Tab", "Tab", "Tab",        # Add, Remove, Up, the entry, OK
                       "Return")
        self.assertEqual(self.saved(), conffile.file(conffile.record(1, 1, False, b"0301234", (b"11", b"12", b"5")),
                                                     conffile.record(2, 4, True, b"0309999"),
                                                     conffile.record(3, 2, False, b"", (b"77",))))


    def test_undo_redo_and_the_copy_from_the_keyboard(self):
        self.editor.click_and_key("Down", x=40, y=150)           # the second group
        self.press("ctrl+d")                                     # its copy, below it
        self.press("Up", "Down", "Delete", "ctrl+z")             # the second deleted, and back
        self.press("ctrl+n", "ctrl+z", "ctrl+y")                 # Add, undone, redone: current
        self.press("Tab", ("Return", "ctrl+a", "type:9"))        # typed in its Controller
        self.press("ctrl+z")                                     # the typing taken back
        self.press("ctrl+z")                                     # the editor closed, the Add undone
        self.editor.key("alt+F4")
        self.assertEqual(self.editor.process.wait(30), 0, self.editor.stderr())
        with open(CONF, "rb") as f:
            self.assertEqual(f.read(), conffile.file(conffile.record(1, 1, False, b"0301234", (b"11", b"12")),
                                                     conffile.record(2, 4, True, b"0309999"),
                                                     conffile.record(2, 4, True, b"0309999"),
                                                     conffile.record(3, 2, False, b"", (b"77",))))

    def test_typing_in_the_list_finds_a_group_and_only_enter_goes_to_it(self):
        """Sixteen groups of a line each: "Fax 12", typed in the list, finds "Ostrel Fax 12" and edits
        nothing, where the list took Space for Enter and "12" went into the first group's controller;
        only Enter goes into the sheet, on the group found."""
        groups = [conffile.record(1 + n, 1) for n in range(16)]
        twelve_on_7 = list(groups)
        twelve_on_7[12] = conffile.record(7, 1)
        cases = [("Fax 12, then Enter", ["type:Fax 12", "Return"], groups),
                 ("the group found is the one edited",
                  ["type:fax 12", "Return", ("Return", "ctrl+a", "type:7"), ("Return", "Down")], twelve_on_7)]
        for name, steps, expected in cases:
            with self.subTest(name):
                self.editor.kill()
                with open(CONF, "wb") as f:
                    f.write(conffile.file(*groups))
                self.editor = WineProgram(self.xserver, PROGRAM, LANG="de_DE.UTF-8", LOCPATH=self.locpath)
                self.addCleanup(self.editor.kill)
                self.editor.click_and_key("Home", x=40, y=150)   # a row clicked, then the first again
                self.press(*steps)
                self.assertEqual(self.saved(), conffile.file(*expected))

@unittest.skipUnless(shutil.which("openbox"), "needs openbox")
class UnderAWindowManager(WalkedByKeys):
    """As on a desktop, where the window manager gives the keyboard to a window. Without one, X gives
    the keys to the window under the pointer: after a click in the numbers' dialog, once it had
    closed, they went to the screen's background, though the program had the focus back on the sheet
    (a Wine trace, WINEDEBUG=+win,+event: the frame activated and the sheet focused, no FocusIn ever,
    and the X server's focus PointerRoot), and a move of the pointer onto the window brought them."""

    window_manager = shutil.which("openbox")

    def test_after_escape_closes_the_numbers_dialog_the_keys_reach_the_window_every_time(self):
        self.editor.click_and_key("Tab", x=40, y=150)
        self.press("Down", "Down", "Down", "Down")               # the incoming numbers
        for attempt in range(10):
            with self.subTest(attempt):
                # F4 acts only on the incoming numbers: the focus is back on them.
                self.editor.key("F4")
                dialog = wait_for(self.dialog, 10, "the incoming numbers' dialog")[0]
                # A click in the dialog's list, which leaves the pointer there as it goes.
                wine.xdo(self.editor.env, "mousemove", "--window", dialog, "60", "40")
                wine.xdo(self.editor.env, "click", "1")
                wine.settled_pixels(self.editor.env, dialog)
                self.editor.key("Escape")
                wait_for(lambda: self.dialog() is None, 10, "the dialog to close")
                self.editor.settled()
                self.press("Up")                                 # the sheet takes the key
                self.press("Down")
        self.assertEqual(self.saved(), conffile.THREE_GROUPS)


class DoubleByteCodePage(WalkedByKeys):
    """Code page 932, whose あ is two bytes, 82 A0: the editor takes it as the tool does. The system is
    Japanese, so the program speaks English."""

    lang = wine.LOCALES[932] + ".UTF-8"
    # An outgoing number of 127 あ, 254 bytes, and one incoming number of one.
    most = b"\x82\xA0" * 127
    contents = conffile.file(conffile.record(1, 1, False, most, (b"\x82\xA0",)))
    title = "Incoming numbers"

    def test_a_typed_or_pasted_double_byte_character_is_stored_in_its_two_bytes(self):
        self.editor.click_and_key("Tab", x=40, y=150)            # into the sheet: Controller
        self.press("Down", "Down", "Down")                       # the outgoing number
        self.press(("Return", "ctrl+a", "type:\u3042"))          # typed
        self.press(("ctrl+a", "ctrl+x"), "ctrl+v")               # cut, and pasted through the clipboard
        self.press(("Return", "Down"))
        self.assertEqual(self.saved(), conffile.file(conffile.record(1, 1, False, b"\x82\xA0", (b"\x82\xA0",))))

    def test_a_number_may_take_255_bytes_and_no_more(self):
        # One あ more is 256 bytes, a digit more 255.
        self.editor.click_and_key("Tab", x=40, y=150)
        self.press("Down", "Down", "Down")
        # Refused: the editor stays open on it and the line below the sheet says why.
        self.press(("Return", "End", "type:\u3042"), "Return")
        self.press(("BackSpace", "type:1"), ("Return", "Down"))
        self.assertEqual(self.saved(), conffile.file(conffile.record(1, 1, False, self.most + b"1", (b"\x82\xA0",))))

    def test_the_numbers_dialog_opens_on_a_double_byte_number_and_keeps_it(self):
        self.editor.click_and_key("Tab", x=40, y=150)
        self.press("Down", "Down", "Down", "Down")               # the incoming numbers
        self.editor.key("F4")
        self.in_dialog("Return", "Return",                       # あ edited, and confirmed as it was
                       "Insert", "type:7", "Return",             # and one added
                       "Tab", "Tab", "Tab", "Tab", "Tab",        # Add, Remove, Up, the entry, OK
                       "Return")
        self.assertEqual(self.saved(), conffile.file(conffile.record(1, 1, False, self.most, (b"\x82\xA0", b"7"))))


if __name__ == "__main__":
    unittest.main()
