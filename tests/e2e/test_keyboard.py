"""The whole window from the keyboard alone, as a user who has no mouse: select, edit every
property (the list of incoming numbers in its dialog too), the four commands, close. No mouse
event is sent. Under a window manager only: without one the window has no keyboard focus."""
import os
import shutil
import subprocess
import unittest

from testkit.conffile import THREE_GROUPS, file, record
from testkit.harness import CONFIG, CONFIG_DIR, PROGRAM, Editor, Screen, XTestCase, locales, settle, wait_for



class Driven(XTestCase):
    """The program on the three groups, and a user's keys; no tests of its own."""

    language = {"LC_ALL": "C"}
    dialog_title = "Incoming numbers"

    def setUp(self):
        shutil.rmtree(CONFIG_DIR, True)
        os.makedirs(CONFIG_DIR)
        with open(CONFIG, "wb") as f:
            f.write(THREE_GROUPS)
        self.editor = Editor(self.xserver, PROGRAM, locate=False, **self.language)
        self.addCleanup(self.editor.kill)

    def send(self, key):
        if key.startswith("type:"):
            # xdotool reads the text in the locale it is given: the program's may not hold it.
            subprocess.run(["xdotool", "type", "--delay", "30", key[5:]],
                           env=dict(self.editor.env, LC_ALL="C.UTF-8"), check=True)
        else:
            subprocess.run(["xdotool", "key", key], env=self.editor.env, check=True)

    def press(self, *steps):
        """Each step in turn, waiting after each for the window to show its effect and stop
        changing. A step is a key, a text to type ("type:..."), or a tuple of them sent together:
        Ctrl+A on a text that is all selected already shows nothing until the typing that follows.
        The whole screen is looked at: the list's menu is a window of its own. A key that opens or
        closes the numbers' dialog is sent on its own, and the dialog awaited."""
        screen = lambda: Screen(self.editor.env, "root")
        for step in steps:
            before = screen()
            for key in (step if isinstance(step, tuple) else (step,)):
                self.send(key)
            settle(screen, before, "the effect of %s" % (step,))

    def dialog(self):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", self.dialog_title],
                               env=self.editor.env, capture_output=True, text=True).stdout.split()
        return found[0] if found else None

    def focused_window(self):
        return subprocess.run(["xdotool", "getwindowfocus"], env=self.editor.env, capture_output=True,
                              text=True).stdout.strip()

    def in_dialog(self, *keys):
        """Each key in turn in the numbers' dialog, waiting after each for the dialog to show its
        effect and stop changing; the last one closes it."""
        dialog = wait_for(self.dialog, 10, "the incoming numbers' dialog")
        # Keys sent before the window manager has given the new window the focus go to the main
        # window, which the dialog has disabled.
        wait_for(lambda: self.focused_window() == dialog, 10, "the dialog to have the focus")
        shot = lambda: Screen(self.editor.env, dialog)
        for key in keys[:-1]:
            before = shot()
            self.send(key)
            settle(shot, before, "the effect of " + key)
        self.send(keys[-1])
        wait_for(lambda: self.dialog() is None, 10, "the dialog to close")

    def saved(self):
        self.assertEqual(self.editor.close(), 0, self.editor.stderr())
        with open(CONFIG, "rb") as f:
            return f.read()


@unittest.skipUnless(os.environ.get("REVIDEVED_WM"), "keyboard focus needs a window manager")
class Keyboard(Driven):
    def test_everything_without_a_mouse(self):
        self.press("Down")                                   # the list has the focus: group 2
        self.press("Tab")                                    # into the sheet: Controller
        self.press("Return", ("ctrl+a", "type:7"), "Return")
        self.press("Down", "Return", ("ctrl+a", "type:3"), "Return") # Leitungen
        self.press("Down", "Return", "Up", "Escape")         # CLIP: True becomes False
        self.press("Down", "Return", ("ctrl+a", "type:0401"), "Return")
        self.press("Down")
        self.send("F4")                                      # the incoming numbers' dialog
        # In the empty list Enter adds a number, and Enter in the entry confirms it; past Add,
        # Remove (Up and Down have nowhere to go), the entry and Cancel (GTK goes through the
        # buttons from left to right), Tab reaches OK.
        self.in_dialog("Return", "type:99", "Return", "Tab", "Tab", "Tab", "Tab", "Tab", "Return")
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


    def test_enter_on_clip_gives_the_arrows_back_to_the_sheet(self):
        self.press("Tab", "Down", "Down")                    # CLIP of the first group
        self.press("Return", "Down", "Return")               # True, confirmed
        self.press("Up", "Return", ("ctrl+a", "type:3"), "Return") # the arrows move: Lines
        self.assertEqual(self.saved(), file(record(1, 3, True, b"0301234", (b"11", b"12")),
                                            record(2, 4, True, b"0309999"),
                                            record(3, 2, False, b"", (b"77",))))

    def test_enter_ends_the_editing_and_typing_opens_the_editor_again(self):
        self.press("Tab", "Down", "Down", "Down")            # the first group's outgoing number
        self.press("Return", ("ctrl+a", "type:0401"), "Return")   # stored; the keys back on the sheet
        self.press("type:7", "type:8", "Return")             # the editor again, with 7 in place of 0401
        self.press("Down", "Return", ("ctrl+a", "type:13, 14"), "Return")  # shown quoted, as stored
        self.press("type:9", "Return")                       # replaces both numbers
        self.assertEqual(self.saved(), file(record(1, 1, False, b"78", (b"9",)),
                                            record(2, 4, True, b"0309999"),
                                            record(3, 2, False, b"", (b"77",))))

    def test_a_long_number_confirmed_shows_its_start_as_a_short_one_does(self):
        self.press("Tab", "Down", "Down", "Down")            # the first group's outgoing number
        self.editor.find_sheet()
        top = self.editor.sheet_first + 3 * self.editor.sheet_row
        bottom = top + self.editor.sheet_row - 2
        middle = (self.editor.sheet_left + self.editor.screen().width) // 2

        def confirmed(number):
            self.press("Return", ("ctrl+a", "type:" + number), "Return")
            return self.editor.still("the value confirmed")

        short = confirmed("0123456789")
        dark = lambda r, g, b: r + g + b < 200
        left, _, right, _ = short.box(dark, middle, top, None, bottom)
        strip = lambda shot: [shot.at(x, y) for y in range(top, bottom) for x in range(left, right + 1)]
        # The long one begins with the short one: where it is drawn from its start, the pixels agree.
        self.assertEqual(strip(confirmed("0123456789" * 12 + "5")), strip(short))
        self.assertEqual(self.saved()[4 + 16:4 + 17], bytes([121]))

    def test_up_and_down_confirm_a_value_or_refuse_it_at_once(self):
        self.press("Tab", "Return", ("ctrl+a", "type:40"), "Down") # refused: the editor stays
        self.press(("ctrl+a", "type:7"), "Down")             # stored, and on to Lines
        self.press("Return", ("ctrl+a", "type:5"), "Down")   # stored, and on to CLIP
        self.press("Down", "Return", ("ctrl+a", "type:0401"), "Return") # the outgoing number
        self.assertEqual(self.saved(), file(record(7, 5, False, b"0401", (b"11", b"12")),
                                            record(2, 4, True, b"0309999"),
                                            record(3, 2, False, b"", (b"77",))))

    def test_the_sheet_is_entered_on_the_setting_used_last(self):
        self.press("Tab", "Down", "Down", "shift+Tab")       # CLIP, then back to the list
        self.press("Down", "Tab", "Return", "Up", "Return")  # the second group's CLIP: False
        self.assertEqual(self.saved(), file(record(1, 1, False, b"0301234", (b"11", b"12")),
                                            record(2, 4, False, b"0309999"),
                                            record(3, 2, False, b"", (b"77",))))

    def test_the_numbers_dialog_takes_its_keys_every_time_and_refuses_where_typed(self):
        self.press("Tab", "Down", "Down", "Down", "Down")
        self.send("F4")
        self.in_dialog("Return", "type:99", "Return",        # Enter edits the selected number
                       "Insert", "type:77", "Return",        # Insert adds one
                       "F2", "type:2€1", "Return",           # refused: the entry keeps the text
                       "ctrl+a", "type:21", "Return",
                       "Up", "Delete",                       # Delete removes the selected one
                       "Tab", "Tab", "Tab", "Tab", "Tab", "Tab",  # Add, Remove, Up, the entry, Cancel,
                       "Return")                             # OK
        self.assertEqual(self.saved(), file(record(1, 1, False, b"0301234", (b"99", b"21")),
                                            record(2, 4, True, b"0309999"),
                                            record(3, 2, False, b"", (b"77",))))

    def test_escape_in_the_numbers_dialog_changes_no_number_and_adds_none(self):
        self.press("Tab", "Down", "Down", "Down", "Down")
        self.send("F4")
        self.in_dialog("Insert", "type:777", "Escape",       # a new number cancelled
                       "Return", "type:9", "Escape",         # a change to "11" cancelled
                       "Insert", "type:30€", "Return", "Escape",   # refused, then cancelled
                       "Insert", "type:7", "Return",         # the list's keys work on
                       "Insert", "Return",                   # an empty number, on purpose
                       "Tab", "Tab", "Tab", "Tab", "Tab", "Tab",  # Add, Remove, Up, the entry, Cancel,
                       "Return")                             # OK
        self.assertEqual(self.saved(), file(record(1, 1, False, b"0301234", (b"11", b"12", b"7", b"")),
                                            record(2, 4, True, b"0309999"),
                                            record(3, 2, False, b"", (b"77",))))

    def test_enter_on_a_row_and_its_menu(self):
        self.press("Down", "Return")                         # the second group: its Controller
        self.press("Return", ("ctrl+a", "type:9"), "Return")
        self.press("shift+Tab", "Menu", "Down", "Return")    # the list's menu: Add
        self.press("shift+F10", "Down", "Down", "Return")    # Delete: the new group goes again
        self.press("Up", "shift+F10", "Down", "Down", "Down", "Down", "Return")   # Down
        self.assertEqual(self.saved(), file(record(1, 1, False, b"0301234", (b"11", b"12")),
                                            record(3, 2, False, b"", (b"77",)),
                                            record(9, 4, True, b"0309999")))

    def test_a_deletion_undone_leaves_the_file_as_it_was(self):
        self.press("Down", "Delete", "ctrl+z")
        self.assertEqual(self.saved(), THREE_GROUPS)

    def test_undo_redo_and_the_copy_of_a_group(self):
        self.press("Down", "ctrl+d")                         # a copy of group 2, below it
        self.press("Delete", "ctrl+z")                       # the copy gone, and back
        self.press("ctrl+n", "ctrl+z", "ctrl+shift+z")       # Add, undone, redone
        self.press("Up", "Delete", "ctrl+z", "ctrl+y")       # group 3 deleted for good
        self.assertEqual(self.saved(), file(record(1, 1, False, b"0301234", (b"11", b"12")),
                                            record(2, 4, True, b"0309999"),
                                            record(2, 4, True, b"0309999"),
                                            record(1, 1, False, b"")))

    def test_ctrl_z_in_the_editor_takes_back_the_typing_first(self):
        self.press("Tab", "Down", "Return", ("ctrl+a", "type:3"), "Return")   # Lines: 3
        self.press("Up", "Return", ("ctrl+a", "type:7"), "Return")            # Controller: 7
        self.press("Return", ("ctrl+a", "type:9"))           # typed, not confirmed
        self.press("ctrl+z")                                 # the text back to 7, still open
        self.press("ctrl+z")                                 # the editor closed; Controller 1 again
        self.assertEqual(self.saved(), file(record(1, 3, False, b"0301234", (b"11", b"12")),
                                            record(2, 4, True, b"0309999"),
                                            record(3, 2, False, b"", (b"77",))))

    def test_a_refused_value_is_explained_on_screen_at_once(self):
        self.editor.find_sheet()
        shot = lambda: self.editor.screen()
        below = lambda s: s.box(lambda r, g, b: r + g + b < 250, self.editor.sheet_left, s.height - 30)
        self.assertIsNone(below(shot()))
        self.press("Tab", "Return", ("ctrl+a", "type:40"), "Return")  # refused: the editor stays
        self.assertIsNotNone(below(shot()), "no reason below the sheet")
        self.editor.save_screenshot("refused-40.png")
        self.press("Escape")
        self.assertIsNone(below(shot()), "the reason stayed after Escape")
        self.assertEqual(self.saved(), THREE_GROUPS)

    def test_the_focus_can_be_seen_in_the_list(self):
        strong = lambda r, g, b: b > 180 and r < 120 and g < 170   # the focused row's highlight
        left = lambda: self.editor.screen().box(strong, 0, 0, 120)
        wait_for(left, 10, "the focused list to show its current row")
        self.press("Tab")
        self.assertIsNone(left(), "the current row looks focused while the sheet has the focus")
        self.press("shift+Tab", "Delete", "Delete", "Delete")
        shot = self.editor.screen()
        ink = shot.box(lambda r, g, b: r < 200 and g < 200 and b < 200, 4, 60, 120, 140)
        self.assertIsNotNone(ink, "the empty list with the focus shows nothing")
        self.assertEqual(self.saved(), file())


def geometry(env, window):
    info = subprocess.run(["xwininfo", "-id", str(window)], env=env, capture_output=True, text=True,
                          check=True).stdout
    value = lambda name: int(info.split(name + ":")[1].split()[0])
    return (value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
            value("Height"))


@unittest.skipUnless(os.environ.get("REVIDEVED_WM"), "keyboard focus needs a window manager")
class NumbersDialogPlace(Driven):
    """Where the numbers' dialog opens, on a screen of 1280 pixels: beside the window, right of it
    or, with the window at the screen's right edge, left of it. Openbox opens the window centred,
    which leaves neither side room for the dialog: the window is moved to the right edge first, as a
    user moves it. In German, as the guide's screenshot shows it."""

    language = {"LANG": "de_DE.UTF-8"}
    dialog_title = "Eingehende Rufnummern"

    def setUp(self):
        self.language = dict(self.language, LOCPATH=locales())
        super().setUp()
        env, window = self.editor.env, self.editor.window
        screen_width = int(self.screen_size.split("x")[0])
        extents = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], env=env, capture_output=True,
                                 text=True, check=True).stdout
        left, right = (int(n) for n in extents.split("=")[1].split(",")[:2])
        x, y, width, height = geometry(env, window)
        subprocess.run(["xdotool", "windowmove", window, str(screen_width - width - left - right), "y"], env=env,
                       check=True)
        wait_for(lambda: geometry(env, window)[0] + width + right == screen_width, 10,
                 "the window at the screen's right edge")

    def test_the_numbers_dialog_opens_beside_the_window_off_the_list(self):
        self.editor.find_sheet()
        self.press("Tab", "Down", "Down", "Down", "Down")
        window = geometry(self.editor.env, self.editor.window)
        screen = tuple(int(n) for n in self.screen_size.split("x"))

        def placed():
            x, y, width, height = geometry(self.editor.env, dialog)
            on_screen = x >= 0 and y >= 0 and x + width <= screen[0] and y + height <= screen[1]
            # The list of groups is the window's left part, up to the sheet.
            off_list = x >= window[0] + self.editor.sheet_left or x + width <= window[0]
            return on_screen and off_list and self.beside(window, (x, y, width, height))

        for time in range(2):
            self.send("F4")
            dialog = wait_for(self.dialog, 10, "the incoming numbers' dialog")
            wait_for(placed, 10, "the dialog beside the window, off its list: %s, window %s, sheet at %d"
                     % (geometry(self.editor.env, dialog), window, self.editor.sheet_left))
            if time == 0:
                self.editor.save_screenshot("numbers-dialog-%s.png" % self.screen_size, "root")
            # It asks the window manager for neither minimize nor maximize: Motif's functions
            # 8 and 16. Openbox draws their buttons on every window all the same, and lets every
            # window be minimized; but a window of one size it does not maximize.
            hints = subprocess.run(["xprop", "-id", dialog, "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS"],
                                   env=self.editor.env, capture_output=True, text=True, check=True).stdout
            functions = int(hints.split("=")[1].split(",")[1], 16)
            self.assertEqual(functions & 0x18, 0, hints)
            self.assertNotIn("MAXIMIZE", hints)
            self.send("Escape")                              # in the list: the dialog goes
            wait_for(lambda: self.dialog() is None, 10, "the dialog to close")

    def beside(self, window, dialog):
        # Beside the window, at the height of the incoming numbers: not in a corner.
        return (dialog[0] >= window[0] + window[2] or dialog[0] + dialog[2] <= window[0]) and dialog[1] > window[1]


class NumbersDialogPlaceOn1024(NumbersDialogPlace):
    """On a screen of 1024 pixels the window of 650 leaves no room beside it: the dialog goes to
    the screen's right edge, over the sheet, and the list stays in view."""

    screen_size = "1024x768"

    def beside(self, window, dialog):
        # The dialog's frame has a border of its own right of it.
        return 1024 - 8 <= dialog[0] + dialog[2] <= 1024


@unittest.skipUnless(os.environ.get("REVIDEVED_WM"), "keyboard focus needs a window manager")
class TypingInTheList(Driven):
    """Sixteen groups of a line each, "Ostrel Fax 0" to "Ostrel Fax 15": what is typed in the list
    finds a group and never edits one; only Enter goes into the sheet. A text is typed in one go, as
    a person types it: a pause starts a new search."""

    GROUPS = [record(1 + n, 1) for n in range(16)]

    def setUp(self):
        shutil.rmtree(CONFIG_DIR, True)
        os.makedirs(CONFIG_DIR)

    def test_typing_in_the_list_finds_a_group_and_edits_none(self):
        twelve_on_7 = list(self.GROUPS)
        twelve_on_7[12] = record(7, 1)
        cases = [
            ("a person looking for group 12", ["type:Fax 12", "Return"], self.GROUPS),
            ("Space on its own, then a digit", [("space", "type:5"), "Return"], self.GROUPS),
            # Neither Space nor a search that finds nothing shows anything: Enter shows that they
            # were taken.
            ("a word that no label has", [("type:Gruppe 3", "Return")], self.GROUPS),
            ("the group found, case aside, is the one edited",
             ["type:fax 12", "Return", "Return", ("ctrl+a", "type:7"), "Return"], twelve_on_7),
        ]
        for name, steps, expected in cases:
            with self.subTest(name):
                with open(CONFIG, "wb") as f:
                    f.write(file(*self.GROUPS))
                self.editor = Editor(self.xserver, PROGRAM, locate=False, **self.language)
                self.addCleanup(self.editor.kill)
                self.press(*steps)
                self.assertEqual(self.saved(), file(*expected))

if __name__ == "__main__":
    unittest.main()
