"""What the end-to-end tests share: an X server of their own, generated locales, the built programs,
and a user's hands (xdotool) and eyes (screenshots) on the real window."""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

BUILD = os.environ.get("REVIDEVED_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
BUILD = os.path.abspath(BUILD)
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TITLE = "Ostrel Fax Provider"


def wait_for(condition, timeout=10.0, what="condition"):
    """Polls until condition() is true; simulated input takes effect asynchronously."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


class XServer:
    """Xvfb on a display it picks itself, told through a pipe: no fixed display number."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG", "LANGUAGE"))}
        env.pop("WAYLAND_DISPLAY", None)
        env["DISPLAY"] = self.display
        env["NO_AT_BRIDGE"] = "1"
        env.update(extra)
        return env

    def stop(self):
        self.process.terminate()
        self.process.wait()


def locales():
    """A folder of generated locales for LOCPATH: the machine itself has only C and POSIX."""
    folder = os.path.join(BUILD, "locales")
    wanted = {"de_DE.UTF-8": ("de_DE", "UTF-8"), "de_DE.ISO-8859-1": ("de_DE", "ISO-8859-1")}
    for name, (source, charset) in wanted.items():
        if not os.path.isdir(os.path.join(folder, name)):
            os.makedirs(folder, exist_ok=True)
            subprocess.run(["localedef", "-i", source, "-f", charset, os.path.join(folder, name)],
                           check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if not os.path.isdir(os.path.join(folder, name)):
                raise RuntimeError("localedef could not make " + name)
    return folder


def xdo(env, *args):
    return subprocess.run(["xdotool", *map(str, args)], env=env, check=True,
                          capture_output=True, text=True).stdout


class Screen:
    """A screenshot of one window as rows of RGB triples."""

    def __init__(self, env, window):
        data = subprocess.run(["import", "-window", str(window), "-depth", "8", "ppm:-"], env=env,
                              check=True, capture_output=True).stdout
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
        self.width, self.height = int(match.group(1)), int(match.group(2))
        self.pixels = data[match.end():]

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def box(self, predicate, x0=0, y0=0, x1=None, y1=None):
        """Bounding box (left, top, right, bottom) of the pixels that match, or None."""
        x1 = self.width if x1 is None else x1
        y1 = self.height if y1 is None else y1
        found = None
        for y in range(y0, y1):
            row = (y * self.width) * 3
            for x in range(x0, x1):
                i = row + x * 3
                if predicate(self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]):
                    if found is None:
                        found = [x, y, x, y]
                    else:
                        found = [min(found[0], x), min(found[1], y), max(found[2], x), max(found[3], y)]
        return found


class Editor:
    """The built program on a configuration folder of the test's own, driven as a user drives it."""

    def __init__(self, xserver, program, config_dir, **env):
        self.env = xserver.env(**env)
        self.config = os.path.join(config_dir, "ostrelfsp.conf")
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen([program], env=self.env, stderr=self.log)
        self.window = wait_for(self._find_window, 20, "the main window")
        wait_for(lambda: self._viewable(), 10, "the window to be shown")
        self.locate()

    def _find_window(self):
        if self.process.poll() is not None:
            raise AssertionError("the program ended early: " + self.stderr())
        found = subprocess.run(["xdotool", "search", "--pid", str(self.process.pid), "--name", TITLE],
                               env=self.env, capture_output=True, text=True).stdout.split()
        return found[0] if found else None

    def _viewable(self):
        info = subprocess.run(["xwininfo", "-id", self.window], env=self.env, capture_output=True,
                              text=True).stdout
        return "IsViewable" in info

    def stderr(self):
        self.log.seek(0)
        return self.log.read().decode("utf-8", "replace")

    def screen(self):
        return Screen(self.env, self.window)

    def locate(self):
        """Finds the controls in the window's own pixels: the buttons by their pictures' colours,
        the list rows by the selection's highlight, the sheet's rows by its grid lines."""
        geometry = xdo(self.env, "getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=") for line in geometry.split())
        self.origin = (int(values["X"]), int(values["Y"]))
        shot = self.screen()
        cross = wait_for(lambda: shot.box(lambda r, g, b: (r, g, b) == (0x7F, 0, 0)), 1, "Delete's cross")
        sparkle = shot.box(lambda r, g, b: (r, g, b) == (0xFF, 0xFF, 0))
        delete = ((cross[0] + cross[2]) // 2, (cross[1] + cross[3]) // 2)
        add = ((sparkle[0] + sparkle[2]) // 2 + 4, delete[1])  # the sparkle sits at the page's corner
        pitch = delete[0] - add[0]
        self.buttons = {"add": add, "delete": delete, "up": (delete[0] + pitch, delete[1]),
                        "down": (delete[0] + 2 * pitch, delete[1])}
        self.list_top = cross[3] + 12
        # The sheet starts where the category's grey caption does, right of the list.
        caption = shot.at(shot.width - 5, 2)
        left = 0
        while left < shot.width and shot.at(left, 2) != caption:
            left += 1
        self.sheet_left = left
        lines, y = [], 0
        column = shot.width - 5
        while y < shot.height:
            if shot.at(column, y) == caption and (not lines or y > lines[-1] + 3):
                lines.append(y)
            y += 1
        self.sheet_rows = lines  # tops of the caption and of each property's separator line

    def row_height(self, selected_row):
        shot = self.screen()
        blue = shot.box(lambda r, g, b: b > 180 and r < 120 and g < 170, 0, self.list_top,
                        self.sheet_left)
        if blue is None:
            raise AssertionError("no row is highlighted")
        return blue[1], blue[3] - blue[1] + 1

    # -- the user's actions -----------------------------------------------------------------------
    def click(self, x, y):
        xdo(self.env, "mousemove", "--sync", self.origin[0] + x, self.origin[1] + y)
        xdo(self.env, "click", "1")

    def click_button(self, name):
        self.click(*self.buttons[name])

    def click_row(self, row, selected_row=0):
        top, height = self.row_height(selected_row)
        self.click(40, top + (row - selected_row) * height + height // 2)

    PROPERTIES = ["ctrl", "lines", "clip", "outbound", "inbound"]

    def click_value(self, name):
        """Clicks the value cell of a property, which opens its editor."""
        i = self.PROPERTIES.index(name)
        top, bottom = self.sheet_rows[i + 1], self.sheet_rows[i + 2]
        value_x = self.sheet_left + (self.screen().width - self.sheet_left) * 3 // 4
        self.click(value_x, (top + bottom) // 2)

    def type(self, text):
        xdo(self.env, "type", "--delay", "20", text)

    def key(self, *keys):
        xdo(self.env, "key", "--delay", "30", *keys)

    def select_all_and_type(self, text):
        self.key("ctrl+a")
        self.type(text)

    def close(self, timeout=10):
        """Closes the window as a window manager does: WM_DELETE_WINDOW, then waits for the exit."""
        subprocess.run([os.path.join(BUILD, "tests", "wm_close"), self.window], env=self.env,
                       check=True)
        self.process.wait(timeout)
        return self.process.returncode

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class XTestCase(unittest.TestCase):
    """One X server for all the tests of a class."""

    @classmethod
    def setUpClass(cls):
        cls.xserver = XServer()

    @classmethod
    def tearDownClass(cls):
        cls.xserver.stop()

    def make_dir(self):
        path = tempfile.mkdtemp(prefix="revideved-e2e-")
        self.addCleanup(shutil.rmtree, path, True)
        return path
