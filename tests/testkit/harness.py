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
    """Xvfb on a display it picks itself, told through a pipe: no fixed display number. With
    REVIDEVED_WM=openbox in the environment a real window manager runs on it too, as on a desktop.
    Its screen is `size` pixels: "1280x1024", or "1024x768" for the smallest screens in use."""

    def __init__(self, size="1280x1024"):
        read, write = os.pipe()
        # -noreset: with its last client gone the server would reset, refusing the next for a moment.
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", size + "x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        # A caret that blinks would change the screen while nothing happens.
        self.config_home = tempfile.mkdtemp(prefix="revideved-gtk-")
        os.makedirs(os.path.join(self.config_home, "gtk-3.0"))
        with open(os.path.join(self.config_home, "gtk-3.0", "settings.ini"), "w") as f:
            f.write("[Settings]\ngtk-cursor-blink = false\n")
        self.window_manager = None
        if os.environ.get("REVIDEVED_WM"):
            self.window_manager = subprocess.Popen(
                [os.environ["REVIDEVED_WM"], "--sm-disable"], env=self.env(),
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for(self._managed, 20, "the window manager")

    def _managed(self):
        """Whether a window manager has announced itself on the root window."""
        found = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env(),
                               capture_output=True, text=True).stdout
        return "window id" in found

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG", "LANGUAGE"))}
        env.pop("WAYLAND_DISPLAY", None)
        env["DISPLAY"] = self.display
        env["NO_AT_BRIDGE"] = "1"
        env["XDG_CONFIG_HOME"] = self.config_home
        env.update(extra)
        return env

    def stop(self):
        if self.window_manager:
            self.window_manager.terminate()
            self.window_manager.wait()
        self.process.terminate()
        self.process.wait()
        shutil.rmtree(self.config_home, True)


def make_locales(folder, wanted):
    """Generates each locale of `wanted` (name: (source, charset)) into `folder`, for LOCPATH: the
    machine itself may have only C and POSIX. Made aside and then renamed: suites that run at the
    same time make them too, and one half written reads as no locale at all."""
    for name, (source, charset) in wanted.items():
        target = os.path.join(folder, name)
        if os.path.isdir(target):
            continue
        os.makedirs(folder, exist_ok=True)
        aside = tempfile.mkdtemp(dir=folder)
        made = os.path.join(aside, "locale")
        subprocess.run(["localedef", "-i", source, "-f", charset, made], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            os.rename(made, target)
        except OSError:
            pass  # made by another suite meanwhile
        shutil.rmtree(aside, True)
        if not os.path.isdir(target):
            raise RuntimeError("localedef could not make " + name)
    return folder


def locales():
    """A folder of generated locales for LOCPATH."""
    return make_locales(os.path.join(BUILD, "locales"),
                        {"de_DE.UTF-8": ("de_DE", "UTF-8"), "de_DE.ISO-8859-1": ("de_DE", "ISO-8859-1")})


def in_read_only(folder, *command):
    """The command in a mount namespace of its own, where `folder` is a read-only file system (a
    bind mount of itself, made read-only), run as root there: for root, as the real one; for anyone
    else, mapped to root in a user namespace. Nothing outside the namespace sees the mount. The
    command takes the process's place, so its id stays the one the caller started."""
    as_root = [] if os.geteuid() == 0 else ["--map-root-user"]
    return ["unshare", "--mount", *as_root, "sh", "-c",
            'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && exec "$@"', folder, *command]


def read_only_possible():
    """Whether in_read_only works here (a container may forbid namespaces)."""
    probe = tempfile.mkdtemp(prefix="revideved-ro-")
    try:
        return subprocess.run(in_read_only(probe, "sh", "-c", '! touch "$0/x" 2>/dev/null', probe),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    finally:
        shutil.rmtree(probe, True)


def xdo(env, *args):
    return subprocess.run(["xdotool", *map(str, args)], env=env, check=True,
                          capture_output=True, text=True).stdout


class Screen:
    """A screenshot of one window as rows of RGB triples."""

    def __init__(self, env, window):
        data = subprocess.run(["import", "-window", str(window), "-depth", "8", "ppm:-"], env=env,
                              check=True, capture_output=True, timeout=30).stdout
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

    def __init__(self, xserver, command, locate=True, **env):
        """command: the program, or a list whose process becomes the program (exec). locate: find
        the controls too, for a test that clicks them."""
        self.env = xserver.env(**env)
        self.log = tempfile.TemporaryFile()
        command = command if isinstance(command, list) else [command]
        self.process = subprocess.Popen(command, env=self.env, stderr=self.log)
        self.window = wait_for(self._find_window, 20, "the main window")
        wait_for(lambda: self._viewable(), 10, "the window to be shown")
        if locate:
            self.locate()

    def _find_window(self):
        if self.process.poll() is not None:
            raise AssertionError("the program ended early: " + self.stderr())
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid),
                                "--name", TITLE],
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
        # Add is always enabled: the green of its picture's badge (in a light theme) is the first
        # thing to find. Across its middle, the four buttons' frames share one colour: they give
        # every button's place.
        green = (0x1A, 0x7F, 0x4B)
        badge = wait_for(lambda: self.screen().box(
            lambda r, g, b: max(abs(r - green[0]), abs(g - green[1]), abs(b - green[2])) <= 2), 10,
            "the Add button's picture")
        shot = self.screen()
        y = (badge[1] + badge[3]) // 2
        background = shot.at(0, y)
        x = 0
        while x < shot.width and shot.at(x, y) == background:
            x += 1
        frame = shot.at(x, y)
        edges = [x for x in range(shot.width // 2) if shot.at(x, y) == frame]
        edges = [x for i, x in enumerate(edges) if i == 0 or x > edges[i - 1] + 1]
        if len(edges) < 8:
            raise AssertionError("found %d button edges, not 8" % len(edges))
        centres = [(edges[2 * i] + edges[2 * i + 1]) // 2 for i in range(4)]
        self.buttons = dict(zip(["add", "delete", "up", "down"], ((c, y) for c in centres)))
        bottom = y  # below the buttons, the panel's background again
        while bottom < shot.height and shot.at(edges[0] + 3, bottom) != background:
            bottom += 1
        self.list_top = bottom
        self.list_right = edges[7]
        self.rows = None
        self.find_rows()

    def find_sheet(self):
        """The property sheet's place, once it is shown: it starts where the category's grey
        caption does, and below the caption each property row ends in a line of the same colour."""
        shot = self.screen()
        caption = shot.at(shot.width - 5, 2)
        left = 0
        while left < shot.width - 1 and shot.at(left, 2) != caption:
            left += 1
        self.sheet_left = left
        column = shot.width - 5
        runs, y = [], 0
        while y < shot.height:
            if shot.at(column, y) == caption:
                start = y
                while y < shot.height and shot.at(column, y) == caption:
                    y += 1
                runs.append((start, y))
            y += 1
        if len(runs) < 3:
            raise AssertionError("the property sheet is not shown")
        self.sheet_first = runs[0][1]
        self.sheet_row = runs[2][0] - runs[1][0]

    def highlight(self):
        """The selected row's highlight in the list: (top, bottom), or None."""
        blue = self.screen().box(lambda r, g, b: b > 180 and r < 120 and g < 170, 0, self.list_top,
                                 self.list_right)
        return (blue[1], blue[3]) if blue else None

    def find_rows(self, selected_row=0):
        """Row geometry from the highlighted row; the rows stay where they are, as the list is short."""
        found = self.highlight()
        if found:
            height = found[1] - found[0] + 1
            self.rows = (found[0] - selected_row * height, height)

    def settle(self, before, what):
        """Waits for the window to show the effect of an action, and for its drawing to end."""
        wait_for(lambda: self.screen().pixels != before.pixels, 10, what)
        last = self.screen().pixels
        while True:
            time.sleep(0.05)
            now = self.screen().pixels
            if now == last:
                return
            last = now

    # -- the user's actions -----------------------------------------------------------------------
    def click(self, x, y):
        # Not "mousemove --sync": it waits for a motion that never comes when the pointer is there
        # already, as it is when the same place is clicked in the next program started.
        origin = self.origin()
        at = (origin[0] + x, origin[1] + y)
        xdo(self.env, "mousemove", *at)
        wait_for(lambda: self._pointer() == at, 10, "the pointer to move")
        xdo(self.env, "click", "1")

    def origin(self):
        """Where the window's inside starts on the screen, now: a window manager places and
        frames it as it likes, and may still be moving it."""
        info = subprocess.run(["xwininfo", "-id", self.window], env=self.env, capture_output=True,
                              text=True, check=True).stdout
        x = re.search(r"Absolute upper-left X:\s+(-?\d+)", info)
        y = re.search(r"Absolute upper-left Y:\s+(-?\d+)", info)
        return int(x.group(1)), int(y.group(1))

    def _pointer(self):
        values = dict(v.split(":") for v in xdo(self.env, "getmouselocation").split())
        return int(values["x"]), int(values["y"])

    def click_button(self, name):
        before = self.screen()
        self.click(*self.buttons[name])
        self.settle(before, "the effect of " + name)

    def click_row(self, row):
        if self.rows is None:
            self.find_rows()
        top, height = self.rows
        before = self.screen()
        self.click(40, top + row * height + height // 2)
        self.settle(before, "row %d to be selected" % row)

    PROPERTIES = ["ctrl", "lines", "clip", "outbound", "inbound"]

    def click_value(self, name):
        """Clicks the value cell of a property, which opens its editor."""
        i = self.PROPERTIES.index(name)
        self.find_sheet()
        before = self.screen()
        value_x = self.sheet_left + (before.width - self.sheet_left) * 3 // 4
        self.click(value_x, self.sheet_first + i * self.sheet_row + self.sheet_row // 2)
        self.settle(before, "the editor of " + name)

    def type(self, text):
        xdo(self.env, "type", "--delay", "20", text)

    def key(self, *keys):
        xdo(self.env, "key", "--delay", "30", *keys)

    def replace_text(self, text):
        """Replaces what the open editor holds, as a user selecting all and typing does."""
        before = self.screen()
        self.key("ctrl+a")
        self.type(text)
        self.settle(before, "the typed text")

    def save_screenshot(self, name, window=None):
        """The window, or another (the screen's: "root"), into the build's screenshots folder."""
        folder = os.path.join(BUILD, "screenshots")
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["import", "-window", window or self.window, os.path.join(folder, name)],
                       env=self.env, check=True)

    def request_close(self):
        """Asks the window to close: through the window manager where one runs, as its close
        button does (_NET_CLOSE_WINDOW), or with the WM_DELETE_WINDOW message it would send."""
        how = "--net" if os.environ.get("REVIDEVED_WM") else "--direct"
        subprocess.run([os.path.join(BUILD, "tests", "wm_close"), how, self.window], env=self.env,
                       check=True)

    def close(self, timeout=10):
        """Closes the window as a user does, then waits for the program to end."""
        self.request_close()
        self.process.wait(timeout)
        return self.process.returncode

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


class XTestCase(unittest.TestCase):
    """One X server for all the tests of a class, with a screen of `screen_size`."""

    screen_size = "1280x1024"

    @classmethod
    def setUpClass(cls):
        cls.xserver = XServer(cls.screen_size)

    @classmethod
    def tearDownClass(cls):
        cls.xserver.stop()

    def make_dir(self):
        path = tempfile.mkdtemp(prefix="revideved-e2e-")
        self.addCleanup(shutil.rmtree, path, True)
        return path
