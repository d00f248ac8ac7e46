"""The built program under a real X server, driven with real clicks and key presses, closed as a
window manager closes it; what counts is the bytes it wrote."""
import os
import shutil
import subprocess
import unittest

from testkit.conffile import THREE_GROUPS, file, record
from testkit.harness import (BUILD, CONFIG, CONFIG_DIR, PROGRAM, Editor, Screen, XTestCase, locales, settle,
                             wait_for, xdo)


G1 = record(1, 1, False, b"0301234", (b"11", b"12"))
G2 = record(2, 4, True, b"0309999")
G3 = record(3, 2, False, b"", (b"77",))


class Scenarios(XTestCase):
    def setUp(self):
        shutil.rmtree(CONFIG_DIR, True)
        os.makedirs(CONFIG_DIR)

    def start(self, content=None, **env):
        if content is not None:
            with open(CONFIG, "wb") as f:
                f.write(content)
        editor = Editor(self.xserver, PROGRAM, **(env or {"LC_ALL": "C"}))
        self.addCleanup(editor.kill)
        return editor

    def close_and_read(self, editor):
        self.assertEqual(editor.close(), 0, editor.stderr())
        with open(CONFIG, "rb") as f:
            return f.read()

    def test_the_window_fits_the_screen_at_twice_the_scale(self):
        with open(CONFIG, "wb") as f:
            f.write(THREE_GROUPS)
        editor = Editor(self.xserver, PROGRAM, locate=False, LC_ALL="C", GDK_SCALE="2")
        self.addCleanup(editor.kill)
        info = subprocess.run(["xwininfo", "-id", editor.window], env=editor.env, capture_output=True,
                              text=True, check=True).stdout
        width = int(info.split("Width:")[1].split()[0])
        height = int(info.split("Height:")[1].split()[0])
        self.assertLessEqual(width, 1280 * 9 // 10, info)   # the test's server is 1280 x 1024
        self.assertLessEqual(height, 1024 * 9 // 10, info)
        self.assertEqual(editor.close(), 0, editor.stderr())

    def test_the_bar_at_twice_the_scale_holds_a_close_and_shows_with_its_picture(self):
        """A value the range refuses, still open, holds the first close: the bar says why, its text
        broken for the room beside its picture and button (the guide's screenshot). The second
        close drops the value and saves the file as it was."""
        with open(CONFIG, "wb") as f:
            f.write(THREE_GROUPS)
        editor = Editor(self.xserver, PROGRAM, locate=False, LANG="de_DE.UTF-8", LOCPATH=locales(), GDK_SCALE="2")
        self.addCleanup(editor.kill)
        # The list has the focus: Enter goes to Controller, Enter opens its editor.
        for keys, what in ((["Return"], "the sheet's Controller"), (["Return"], "its editor"),
                           (["ctrl+a", "4", "0"], "the typed value")):
            before = editor.screen()
            editor.key(*keys)
            editor.settle(before, what)
        before = editor.screen()
        editor.request_close()
        editor.settle(before, "the bar")
        # The bar's picture: the error's red disc (ui/icons.cpp), top left.
        red = editor.screen().box(lambda r, g, b: abs(r - 0xC0) <= 8 and g < 0x40 and abs(b - 0x28) <= 12)
        self.assertIsNotNone(red, "no picture in the bar")
        self.assertLess(red[1], 40, red)
        editor.save_screenshot("bar-scale2.png")
        self.assertIsNone(editor.process.poll())
        self.assertEqual(self.close_and_read(editor), THREE_GROUPS)

    def test_a_double_click_on_a_row_goes_on_to_its_first_setting(self):
        editor = self.start(THREE_GROUPS)
        top, height = editor.rows
        origin = editor.origin()
        at = (origin[0] + 40, origin[1] + top + 2 * height + height // 2)
        subprocess.run(["xdotool", "mousemove", *map(str, at), "click", "--repeat", "2", "--delay", "80",
                        "1"], env=editor.env, check=True)
        # The third group's Controller is open to the keyboard at once.
        editor.key("Return", "ctrl+a")
        editor.type("9")
        editor.key("Return")
        self.assertEqual(self.close_and_read(editor), file(G1, G2, record(9, 2, False, b"", (b"77",))))

    def test_the_add_buttons_tooltip_stays_on_the_screen_with_the_window_at_its_left_edge(self):
        editor = self.start(THREE_GROUPS)
        xdo(editor.env, "windowmove", editor.window, 0, 0)
        wait_for(lambda: editor.origin()[0] <= 10, 10, "the window at the screen's left edge")
        origin = editor.origin()
        x, y = editor.buttons["add"]
        xdo(editor.env, "mousemove", origin[0] + x, origin[1] + y)

        def tip():
            # The tooltip is a window of the program's own, beside the main one.
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(editor.process.pid), "."],
                                   env=editor.env, capture_output=True, text=True).stdout.split()
            found = [w for w in found if w != editor.window and self.geometry(editor, w)[2] > 10]
            return found[0] if found else None

        where = self.geometry(editor, wait_for(tip, 20, "the Add button's tooltip"))
        self.assertGreaterEqual(where[0], 0, where)
        self.assertGreaterEqual(where[1], 0, where)
        self.assertLessEqual(where[0] + where[2], 1280, where)   # the test's server is 1280 x 1024
        self.assertEqual(self.close_and_read(editor), THREE_GROUPS)

    @staticmethod
    def geometry(editor, window):
        info = subprocess.run(["xwininfo", "-id", str(window)], env=editor.env, capture_output=True, text=True,
                              check=True).stdout
        value = lambda name: int(info.split(name + ":")[1].split()[0])
        return (value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height"))

    def test_change_lines_of_the_second_group(self):
        editor = self.start(THREE_GROUPS)
        editor.click_row(1)
        editor.click_value("lines")
        editor.replace_text("1")
        editor.key("Return")
        self.assertEqual(self.close_and_read(editor), file(G1, record(2, 1, True, b"0309999"), G3))

    def test_add_two_groups_set_their_numbers_and_move_the_second_up(self):
        editor = self.start()
        editor.click_button("add")
        editor.find_rows()
        editor.click_value("outbound")
        editor.replace_text("111")
        editor.key("Return")
        editor.click_button("add")
        editor.click_value("outbound")
        editor.replace_text("222")
        editor.key("Tab")  # leaving the field stores it too
        editor.click_button("up")
        self.assertEqual(self.close_and_read(editor),
                         file(record(1, 1, False, b"222"), record(1, 1, False, b"111")))

    def test_delete_every_group(self):
        editor = self.start(THREE_GROUPS)
        for _ in range(3):
            editor.click_button("delete")
        self.assertEqual(self.close_and_read(editor), b"\0\0\0\0")

    def test_an_outgoing_number_typed_without_enter_is_written(self):
        editor = self.start(THREE_GROUPS)
        editor.click_value("outbound")
        editor.replace_text("040123")
        self.assertEqual(self.close_and_read(editor),
                         file(record(1, 1, False, b"040123", (b"11", b"12")), G2, G3))

    def test_controller_40_is_refused_and_stored_nowhere(self):
        editor = self.start(THREE_GROUPS)
        editor.click_value("ctrl")
        editor.replace_text("40")
        editor.key("Return")  # a beep; the editor stays, no message box
        editor.click_row(2)   # refused once more, and the selection goes ahead
        self.assertEqual(self.close_and_read(editor), THREE_GROUPS)

    def test_the_lists_menu_with_text_typed_undoes_and_redoes_as_the_keys_do_there(self):
        """Typed and not confirmed, a value is the latest change: the menu's Undo puts back the
        text the editor opened with, as Ctrl+Z there does; its Redo stores nothing and keeps what
        can be redone, as Ctrl+Y there does."""
        editor = self.start(THREE_GROUPS)
        editor.click_value("ctrl")
        editor.replace_text("7")
        editor.key("Return")
        screen = lambda: Screen(editor.env, "root")
        def step(*keys):
            before = screen()
            editor.key(*keys)
            settle(screen, before, "the effect of %s" % (keys,))
        step("ctrl+z")                               # Controller 1 again; its change can be redone
        editor.click_value("ctrl")
        editor.replace_text("9")                     # typed, not confirmed
        def menu(*keys):
            origin = editor.origin()
            before = screen()
            # On the first row, the current one: a click there selects nothing new.
            xdo(editor.env, "mousemove", origin[0] + 40, origin[1] + editor.list_top + 10)
            xdo(editor.env, "click", "3")
            settle(screen, before, "the list's menu")
            step(*keys)
        menu("r", "Escape")                          # Redo, not offered: the menu closes
        menu("u")                                    # Undo: the text back to 1
        menu("r")                                    # Redo: Controller 7 again
        self.assertEqual(self.close_and_read(editor), file(record(7, 1, False, b"0301234", (b"11", b"12")), G2, G3))

    def test_start_without_a_file(self):
        editor = self.start()
        editor.save_screenshot("empty.png")
        self.assertEqual(self.close_and_read(editor), b"\0\0\0\0")

    def test_start_on_a_damaged_file_keeps_a_backup(self):
        damaged = file(G1, G2, G3)[:-5]  # the last record cut short
        editor = self.start(damaged)
        # The close that keeps it stays open, its bar naming the backup; the next one ends.
        editor.request_close()
        wait_for(lambda: ".bak'" in editor.stderr(), 30, "the save that keeps the original")
        editor.still("the bar that names the backup")
        self.assertIsNone(editor.process.poll(), editor.stderr())
        self.assertEqual(self.close_and_read(editor), file(G1, G2))
        with open(CONFIG + ".bak", "rb") as f:
            self.assertEqual(f.read(), damaged)
        self.assertIn("is damaged", editor.stderr())
        # Named once it has its name, by the save that made it.
        self.assertIn("was damaged; its original content is kept as '%s.bak'" % CONFIG, editor.stderr())

    def test_screenshots_in_both_languages(self):
        for name, env in [("three-groups-de.png", {"LANG": "de_DE.UTF-8", "LOCPATH": locales()}),
                          ("three-groups-en.png", {"LC_ALL": "C"})]:
            editor = self.start(THREE_GROUPS, **env)
            editor.save_screenshot(name)
            self.assertEqual(self.close_and_read(editor), THREE_GROUPS)


class ReleasedProgram(XTestCase):
    """The program as released, which uses /etc: run in a mount namespace where /etc is an overlay
    whose upper layer is a folder of the test's own, so the real /etc is neither read nor written
    (the test's file there hides any real one)."""

    def start_in_overlay(self, command, content):
        """Starts command (which becomes the program) with /etc overlaid; returns the editor and
        the path where its /etc/ostrelfsp.conf really lands."""
        if os.geteuid() != 0 or subprocess.run(["unshare", "-m", "true"]).returncode != 0:
            self.skipTest("needs root and mount namespaces")
        work = self.make_dir()
        upper, scratch = os.path.join(work, "upper"), os.path.join(work, "work")
        os.makedirs(upper)
        os.makedirs(scratch)
        with open(os.path.join(upper, "ostrelfsp.conf"), "wb") as f:
            f.write(content)
        mount = "mount -t overlay overlay -o lowerdir=/etc,upperdir=%s,workdir=%s /etc" % (upper, scratch)
        editor = Editor(self.xserver, ["unshare", "-m", "sh", "-c", mount + ' && exec "$0"', command],
                        LC_ALL="C")
        self.addCleanup(editor.kill)
        return editor, os.path.join(upper, "ostrelfsp.conf")

    def test_it_reads_and_rewrites_its_file_in_etc(self):
        editor, written = self.start_in_overlay(os.path.join(BUILD, "revideved"), THREE_GROUPS)
        editor.click_row(1)
        editor.click_button("delete")
        self.assertEqual(editor.close(), 0, editor.stderr())
        with open(written, "rb") as f:
            self.assertEqual(f.read(), file(G1, G3))

    def test_the_installed_launcher_starts_it_and_it_writes_its_file(self):
        stage = self.make_dir()
        subprocess.run(["cmake", "--install", BUILD, "--prefix", stage], check=True,
                       stdout=subprocess.DEVNULL)
        # CLIP stored as 7 comes back as 1: the file was really rewritten.
        stored = file(record(1, 1, False), record(2, 2, 7))
        editor, written = self.start_in_overlay(os.path.join(stage, "bin", "revideved"), stored)
        self.assertEqual(editor.close(), 0, editor.stderr())
        with open(written, "rb") as f:
            self.assertEqual(f.read(), file(record(1, 1, False), record(2, 2, True)))

if __name__ == "__main__":
    unittest.main()
