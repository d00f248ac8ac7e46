"""Where the window and the sheet's editors are drawn, under a real window manager: the window
placed wholly on the screen, the open editor on its own setting's row whatever the window's size did
meanwhile, and CLIP's arrow only while the sheet has the focus."""
import os
import shutil
import subprocess
import unittest

from testkit.conffile import THREE_GROUPS, file, read_bytes, record, write_bytes
from testkit.harness import (CONFIG, CONFIG_DIR, PROGRAM, Editor, Screen, XTestCase, in_read_only, locales,
                             read_only_possible, settle, settled, wait_for, xdo)

MANY_GROUPS = file(*[record(1 + n % 32, 1, n % 2 == 0, b"030%d" % n) for n in range(10000)])


def frame(env, window):
    """The window's outer rectangle on the screen, its frame included: (left, top, right, bottom),
    or None while the window manager has not framed it."""
    info = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True, text=True).stdout
    extents = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], env=env, capture_output=True,
                             text=True).stdout
    if "=" not in extents or "IsViewable" not in info:
        return None
    left, right, top, bottom = (int(n) for n in extents.split("=")[1].split(","))
    value = lambda name: int(info.split(name + ":")[1].split()[0])
    x, y = value("Absolute upper-left X"), value("Absolute upper-left Y")
    return x - left, y - top, x + value("Width") + right, y + value("Height") + bottom


@unittest.skipUnless(os.environ.get("REVIDEVED_WM"), "placement is the window manager's")
class Placement(XTestCase):
    """Openbox centres a new window on an empty screen, as it does other programs' windows; the
    program's has to reach it at its own size for that, with its bar too where it starts with one."""

    screen_size = "1024x768"

    def setUp(self):
        shutil.rmtree(CONFIG_DIR, True)
        os.makedirs(CONFIG_DIR)

    def test_the_window_opens_centred_and_wholly_on_the_screen(self):
        width, height = (int(n) for n in self.screen_size.split("x"))
        cases = [("three groups", THREE_GROUPS, False), ("10,000 groups", MANY_GROUPS, False),
                 ("the bar of a read-only start", THREE_GROUPS, True),
                 ("10,000 groups and the bar", MANY_GROUPS, True)]
        for name, content, read_only in cases:
            with self.subTest(name):
                if read_only and not read_only_possible():
                    self.skipTest("no mount namespace here")
                write_bytes(CONFIG, content)
                command = in_read_only(CONFIG_DIR, PROGRAM) if read_only else PROGRAM
                editor = Editor(self.xserver, command, locate=False, LANG="de_DE.UTF-8", LOCPATH=locales())
                try:
                    if read_only:
                        wait_for(lambda: "Konfigurationsdatei" in editor.stderr(), 20, "the start's bar")
                    editor.still("the window to end drawing")
                    outer = wait_for(lambda: frame(editor.env, editor.window), 10, "the window's frame")
                    left, top, right, bottom = outer
                    self.assertTrue(0 <= left and 0 <= top and right <= width and bottom <= height,
                                    "%s on a screen of %s" % (outer, self.screen_size))
                    self.assertLessEqual(abs(left - (width - right)), 2, outer)
                    self.assertLessEqual(abs(top - (height - bottom)), 2, outer)
                finally:
                    editor.kill()


class PlacementOn1280(Placement):
    screen_size = "1280x1024"


@unittest.skipUnless(os.environ.get("REVIDEVED_WM"), "keyboard focus needs a window manager")
class SheetDrawing(XTestCase):
    def setUp(self):
        shutil.rmtree(CONFIG_DIR, True)
        os.makedirs(CONFIG_DIR)
        write_bytes(CONFIG, THREE_GROUPS)
        self.editor = Editor(self.xserver, PROGRAM, LC_ALL="C")
        self.addCleanup(self.editor.kill)
        self.editor.find_sheet()

    def root(self):
        return Screen(self.editor.env, "root")

    def press(self, *keys):
        for key in keys:
            before = self.root()
            xdo(self.editor.env, "key", key)
            settle(self.root, before, "the effect of " + key)

    def resize(self, width, height):
        before = self.root()
        xdo(self.editor.env, "windowsize", self.editor.window, width, height)
        settle(self.root, before, "the window at %dx%d" % (width, height))

    def test_the_editor_stays_on_its_settings_row_when_the_window_shrinks_and_grows(self):
        """Made as small as it goes, the sheet scrolls for Up and Down; grown again, it scrolls
        back. The incoming numbers' editor stood on the outgoing number's row then, and what was
        typed into what looked like the outgoing number replaced the incoming numbers."""
        self.press("Tab", "Down", "Down", "Down", "Down")    # the incoming numbers
        self.resize(1, 1)                                    # the window manager keeps the least size
        self.press("Up", "Down")
        self.resize(800, 600)
        self.editor.click_value("outbound")
        self.editor.replace_text("555")
        self.press("Return")
        self.assertEqual(self.editor.close(), 0, self.editor.stderr())
        self.assertEqual(read_bytes(CONFIG), file(record(1, 1, False, b"555", (b"11", b"12")),
                                                  record(2, 4, True, b"0309999"),
                                                  record(3, 2, False, b"", (b"77",))))

    def test_clips_arrow_is_drawn_only_while_the_sheet_has_the_focus(self):
        """CLIP's choice has an arrow at the right of its cell; once the focus has left the sheet,
        the cell is drawn as the one of Lines, and the arrow comes back with the focus."""
        shot = self.editor.still
        sheet_right = lambda s: s.width - 2

        def arrow_area(screen, setting):
            row = self.editor.PROPERTIES.index(setting)
            top = self.editor.sheet_first + row * self.editor.sheet_row
            return [screen.pixels[(y * screen.width + x) * 3:(y * screen.width + x) * 3 + 3]
                    for y in range(top + 3, top + self.editor.sheet_row - 3)
                    for x in range(sheet_right(screen) - 28, sheet_right(screen))]

        def leave_by_keyboard():
            self.press("Tab", "Down", "Down", "Return", "Down", "Return")   # CLIP set to True
            self.assertNotEqual(arrow_area(shot("the arrow"), "clip"), arrow_area(shot("the arrow"), "lines"))
            self.press("shift+Tab")                                           # to the list

        def leave_by_mouse():
            self.editor.click_value("clip")
            self.assertNotEqual(arrow_area(shot("the arrow"), "clip"), arrow_area(shot("the arrow"), "lines"))
            self.editor.click_row(1)

        for name, leave, back in (("keyboard", leave_by_keyboard, "Tab"), ("mouse", leave_by_mouse, "Tab")):
            with self.subTest(name):
                leave()
                screen = shot("the focus in the list")
                self.assertEqual(arrow_area(screen, "clip"), arrow_area(screen, "lines"),
                                 "CLIP's arrow is still drawn with the focus in the list")
                self.press(back)                                              # the sheet again, on CLIP
                screen = shot("the focus back in the sheet")
                self.assertNotEqual(arrow_area(screen, "clip"), arrow_area(screen, "lines"),
                                    "CLIP's arrow is not back with the focus")
                self.press("shift+Tab")
        self.assertEqual(self.editor.close(), 0, self.editor.stderr())
        self.assertEqual(read_bytes(CONFIG), file(record(1, 1, True, b"0301234", (b"11", b"12")),
                                                  record(2, 4, True, b"0309999"),
                                                  record(3, 2, False, b"", (b"77",))))


if __name__ == "__main__":
    unittest.main()
