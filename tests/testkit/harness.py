"""What the end-to-end tests share: an X server of their own, generated locales, the built programs,
and a user's hands (xdotool) and eyes (screenshots) on the real window."""
import ctypes
import ctypes.util
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

BUILD = os.environ.get("REVIDEVED_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
BUILD = os.path.abspath(BUILD)
# The end-to-end build of the editor and the folder it is compiled to use. The test command gives
# each suite a program and folder of its own, so that suites run side by side; run by hand, a module
# uses the build's shared one.
PROGRAM = os.path.abspath(os.environ.get("REVIDEVED_E2E_PROGRAM", os.path.join(BUILD, "revideved-e2e")))
CONFIG_DIR = os.path.abspath(os.environ.get("REVIDEVED_E2E_CONFIG_DIR", os.path.join(BUILD, "e2e", "etc")))
CONFIG = os.path.join(CONFIG_DIR, "ostrelfsp.conf")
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


def settled(shoot, what, timeout=10, quiet=0.25):
    """A Screen from shoot() once the window has ended drawing: alike for `quiet` seconds. The
    toolkit draws a change in steps (a layout, then what it moved, then a focus ring), each after
    the last has been shown, and on a loaded machine two pictures in a row can fall between them."""
    last = [shoot(), time.monotonic()]

    def alike():
        now = shoot()
        if now.pixels != last[0].pixels:
            last[:] = [now, time.monotonic()]
            return None
        return now if time.monotonic() - last[1] >= quiet else None
    return wait_for(alike, timeout, what)


def settle(shoot, before, what):
    """A Screen from shoot() once the window shows the effect of an action (it differs from the
    Screen `before` it) and has ended drawing it."""
    wait_for(lambda: shoot().pixels != before.pixels, 10, what)
    return settled(shoot, "the window to end drawing after " + what)


# How long a program may take to end once it was asked to: the sanitized build checks its whole
# heap for leaks on the way out, which on a loaded machine takes seconds.
ENDS_WITHIN = 60


class XServer:
    """Xvfb on a display it picks itself, told through a pipe: no fixed display number. With
    REVIDEVED_WM=openbox in the environment, or that program given as `window_manager`, a real window
    manager runs on it too, as on a desktop. Its screen is `size` pixels: "1280x1024", or "1024x768"
    for the smallest screens in use."""

    def __init__(self, size="1280x1024", window_manager=None):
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
        window_manager = window_manager or os.environ.get("REVIDEVED_WM")
        if window_manager:
            self.window_manager = subprocess.Popen(
                [window_manager, "--sm-disable"], env=self.env(),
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


class _Xlib:
    """The few calls of libX11 that a screenshot needs, made from here: a program per screenshot
    (ImageMagick's import was one) costs a start each time, and import also grabbed the whole server
    while it read, and started a pool of threads for every picture."""

    def __init__(self):
        x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XDefaultScreen.argtypes = [ctypes.c_void_p]
        x.XDisplayWidth.argtypes = x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        uint, ulong = ctypes.POINTER(ctypes.c_uint), ctypes.c_ulong
        x.XGetGeometry.argtypes = [ctypes.c_void_p, ulong, ctypes.POINTER(ulong), ctypes.POINTER(ctypes.c_int),
                                   ctypes.POINTER(ctypes.c_int), uint, uint, uint, uint]
        x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ulong, ulong, ctypes.c_int, ctypes.c_int,
                                            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                            ctypes.POINTER(ulong)]
        x.XGetImage.restype = ctypes.POINTER(_XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                ulong, ctypes.c_int]
        x.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        # Xlib's own handler ends the process; a window that goes or changes size meanwhile is
        # only a failed screenshot, which the caller takes again.
        self.failed = False

        def note(display, event):
            self.failed = True
            return 0
        self._handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(note)
        x.XSetErrorHandler(self._handler)
        self.x = x

    def shot(self, display_name, window):
        """(width, height, RGB bytes) of what the window shows on the screen, or None."""
        x = self.x
        display = x.XOpenDisplay(display_name.encode())
        if not display:
            raise RuntimeError("cannot open the display " + display_name)
        try:
            self.failed = False
            root = x.XDefaultRootWindow(display)
            target = root if window == "root" else int(window, 0)
            r, i, u = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_uint
            width, height, border, depth = u(), u(), u(), u()
            if not x.XGetGeometry(display, target, ctypes.byref(r), ctypes.byref(i), ctypes.byref(i),
                                  ctypes.byref(width), ctypes.byref(height), ctypes.byref(border),
                                  ctypes.byref(depth)) or self.failed:
                return None
            left, top, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
            x.XTranslateCoordinates(display, target, root, 0, 0, ctypes.byref(left), ctypes.byref(top),
                                    ctypes.byref(child))
            # Only what is on the screen can be read, as far as its edges.
            number = x.XDefaultScreen(display)
            x0, y0 = max(0, -left.value), max(0, -top.value)
            w = min(width.value - x0, x.XDisplayWidth(display, number) - left.value - x0)
            h = min(height.value - y0, x.XDisplayHeight(display, number) - top.value - y0)
            if w <= 0 or h <= 0 or self.failed:
                return None
            image = x.XGetImage(display, target, x0, y0, w, h, 0xFFFFFFFF, 2)  # AllPlanes, ZPixmap
            if not image or self.failed:
                return None
            try:
                return w, h, _rgb(image.contents)
            finally:
                x.XDestroyImage(image)
        finally:
            x.XCloseDisplay(display)


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


def _rgb(image):
    """The image's pixels as RGB triples: the X servers of the tests keep them as 32-bit words,
    blue in the lowest byte."""
    if (image.bits_per_pixel, image.byte_order, image.red_mask, image.green_mask, image.blue_mask) != \
            (32, 0, 0xFF0000, 0xFF00, 0xFF):
        raise RuntimeError("a screen of another pixel layout: %d bits, byte order %d"
                           % (image.bits_per_pixel, image.byte_order))
    data = ctypes.string_at(image.data, image.bytes_per_line * image.height)
    if image.bytes_per_line != image.width * 4:
        data = b"".join(data[y * image.bytes_per_line:y * image.bytes_per_line + image.width * 4]
                        for y in range(image.height))
    rgb = bytearray(image.width * image.height * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = data[2::4], data[1::4], data[0::4]
    return bytes(rgb)


_xlib = None


class Screen:
    """A screenshot of one window as rows of RGB triples."""

    def __init__(self, env, window, timeout=10):
        global _xlib
        if _xlib is None:
            _xlib = _Xlib()
        shot = wait_for(lambda: _xlib.shot(env["DISPLAY"], str(window)), timeout,
                        "a screenshot of window %s" % window)
        self.width, self.height, self.pixels = shot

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
        wait_for(self._find_buttons, 20, "the buttons to be drawn where they stay")
        self.rows = None
        self.find_rows()

    def _find_buttons(self):
        # From one picture of a window that has ended drawing: a bar that slides in moves the
        # buttons down while it does.
        shot = self.still("the window to end drawing")
        # Add is always enabled: the green of its picture's badge (in a light theme) is the first
        # thing to find. Across its middle, the four buttons' frames share one colour: they give
        # every button's place.
        green = (0x1A, 0x7F, 0x4B)
        badge = shot.box(lambda r, g, b: max(abs(r - green[0]), abs(g - green[1]), abs(b - green[2])) <= 2)
        if not badge:
            return False
        y = (badge[1] + badge[3]) // 2
        background = shot.at(0, y)
        x = 0
        while x < shot.width and shot.at(x, y) == background:
            x += 1
        if x == shot.width:
            return False
        frame = shot.at(x, y)
        edges = [x for x in range(shot.width // 2) if shot.at(x, y) == frame]
        edges = [x for i, x in enumerate(edges) if i == 0 or x > edges[i - 1] + 1]
        if len(edges) < 8:
            return False
        centres = [(edges[2 * i] + edges[2 * i + 1]) // 2 for i in range(4)]
        self.buttons = dict(zip(["add", "delete", "up", "down"], ((c, y) for c in centres)))
        bottom = y  # below the buttons, the panel's background again
        while bottom < shot.height and shot.at(edges[0] + 3, bottom) != background:
            bottom += 1
        self.list_top = bottom
        self.list_right = edges[7]
        return True

    def still(self, what, timeout=10, quiet=0.25):
        """A screenshot once the window has ended drawing."""
        return settled(self.screen, what, timeout, quiet)

    def find_sheet(self):
        """The property sheet's place, once it is shown: it starts where the category's grey
        caption does, and below the caption each property row ends in a line of the same colour."""
        wait_for(self._find_sheet, 10, "the property sheet to be shown")

    def _find_sheet(self):
        shot = self.still("the window to end drawing")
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
            return False
        self.sheet_first = runs[0][1]
        self.sheet_row = runs[2][0] - runs[1][0]
        return True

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
        settle(self.screen, before, what)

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
            # A loaded machine may show the window before it draws the selection.
            wait_for(self.highlight, 20, "the selected row's highlight, which places the rows")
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
        # Taken aside and renamed: a suite running at the same time may save the same name.
        handle, aside = tempfile.mkstemp(dir=folder, prefix=".", suffix=os.path.splitext(name)[1])
        os.close(handle)
        try:
            subprocess.run(["import", "-window", window or self.window, aside], env=self.env, check=True)
            os.replace(aside, os.path.join(folder, name))
        finally:
            if os.path.exists(aside):
                os.unlink(aside)

    def request_close(self):
        """Asks the window to close: through the window manager where one runs, as its close
        button does (_NET_CLOSE_WINDOW), or with the WM_DELETE_WINDOW message it would send."""
        how = "--net" if os.environ.get("REVIDEVED_WM") else "--direct"
        subprocess.run([os.path.join(BUILD, "tests", "wm_close"), how, self.window], env=self.env,
                       check=True)

    def close(self, timeout=None):
        """Closes the window as a user does, then waits for the program to end."""
        self.request_close()
        self.process.wait(timeout or ENDS_WITHIN)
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
