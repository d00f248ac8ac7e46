"""What the Windows suites share: Wine in the tests' own Wine folder, the built Windows programs, and
the Linux end-to-end harness's X server, screenshots and input."""
import ctypes
import os
import struct
import subprocess
import tempfile
import unittest

from testkit.harness import Screen, XServer, make_locales, settled, wait_for, xdo

from testkit import conffile

BUILD = os.path.abspath(os.environ["REVIDEVED_BUILD"])
WINE_RUN = os.environ["REVIDEVED_WINE_RUN"]
PREFIX = os.environ.get("REVIDEVED_WINEPREFIX") or os.path.join(BUILD, "wine")
WINDOWS_DIR = os.path.join(PREFIX, "drive_c", "windows")
CONF = os.path.join(WINDOWS_DIR, "ostrelfsp.conf")
TITLE = "Ostrel Fax Provider"

# The ANSI code pages the suites run under, by the Unix locale that Wine takes its own from.
LOCALES = {1252: "de_DE", 1250: "pl_PL", 932: "ja_JP"}

# Numbers as only a file can hold them: every byte, lead bytes of the double-byte code pages alone,
# at the end and before a byte that cannot follow them, both of the two codes code page 932 has for
# one character, and the single-byte tables' holes.
EVERY_BYTE = bytes(range(1, 256))
ODD_BYTES = conffile.file(
    conffile.record(1, 1, False, EVERY_BYTE[:255], (b"\x77\x82", b"\xE4", b"\x82\x20\x35")),
    conffile.record(2, 4, True, b"\xED\x40\xFA\x5C", (b"\x81\x8D\x8F\x90\x9D", EVERY_BYTE[127:])))


def locales():
    """A folder of generated locales for LOCPATH, one for each code page the tests use."""
    return make_locales(os.path.join(BUILD, "locales"),
                        {source + ".UTF-8": (source, "UTF-8") for source in LOCALES.values()})


def windows_path(path):
    """A Unix path as Wine's programs see it, on the drive that maps the whole file system."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine_env(xserver, **extra):
    """Every program in the Wine folder runs on the X server: the Wine session that the first one
    starts serves those that follow, and one started without a display gives none of them a window."""
    env = xserver.env()
    env["REVIDEVED_WINEPREFIX"] = PREFIX
    env["WINEPREFIX"] = PREFIX
    env.update(extra)
    return env


def wine(xserver, *args, timeout=120, **env):
    """Runs a Windows program to its end; returns the completed process, output as text."""
    return subprocess.run([WINE_RUN, *args], env=wine_env(xserver, **env), capture_output=True,
                          timeout=timeout, text=True, errors="replace")


def prepare(xserver):
    """Makes the Wine folder, on first use, and ends any Wine session left without a display: such
    a session would give no window to the programs started in it."""
    end_wine()
    result = wine(xserver, "cmd", "/c", "exit")
    if result.returncode != 0:
        raise RuntimeError("Wine does not run: " + result.stderr)


class WineTestCase(unittest.TestCase):
    """A test with an X server of its own, and the Wine folder ready on it; both ended after it.
    A suite whose tests end every program they start may set `shared`: its tests then share one X
    server and one Wine session, which takes Wine a while to start, ended after the last test."""

    shared = False
    window_manager = None  # a window manager's program to run on the X server, as on a desktop

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.locpath = locales()
        if cls.shared:
            cls.xserver = XServer(window_manager=cls.window_manager)
            cls.addClassCleanup(cls.xserver.stop)
            prepare(cls.xserver)
            cls.addClassCleanup(end_wine)

    def setUp(self):
        super().setUp()
        if not self.shared:
            self.xserver = XServer(window_manager=self.window_manager)
            self.addCleanup(self.xserver.stop)
            prepare(self.xserver)
            self.addCleanup(end_wine)

    def assert_installed_editor_keeps(self, contents):
        """Starts the installed editor as the Start menu does, closes it, and checks that the file
        holds `contents` as before."""
        editor = WineProgram(self.xserver, r"C:\Program Files\revideved\revideved.exe",
                             LANG="de_DE.UTF-8", LOCPATH=self.locpath)
        self.addCleanup(editor.kill)
        self.assertEqual(editor.close(), 0, editor.stderr())
        with open(CONF, "rb") as f:
            self.assertEqual(f.read(), contents)


def end_wine():
    """Ends every program of the Wine folder, and its Wine session."""
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    env["WINEPREFIX"] = PREFIX
    subprocess.run(["wineserver", "-k"], env=env, check=False, timeout=60,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def ansi_code_page(xserver, **env):
    """The ANSI code page of Wine's Windows in this environment, as its registry says."""
    result = wine(xserver, "reg", "query", r"HKLM\System\CurrentControlSet\Control\Nls\CodePage", "/v", "ACP",
                  **env)
    for line in result.stdout.splitlines():
        if "ACP" in line:
            return int(line.split()[-1])
    raise AssertionError("no ANSI code page in Wine's registry: " + result.stdout + result.stderr)


def wait_for_wine():
    """Waits until every program in the Wine folder has ended."""
    env = dict(os.environ, WINEPREFIX=PREFIX)
    subprocess.run(["wineserver", "--wait"], env=env, check=False, timeout=120)


def send_delete_window(display, window):
    """The WM_DELETE_WINDOW message a window manager sends for its close button."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                    ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                    ("l", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError("cannot open display " + display)
    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.l[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    event.xclient.l[1] = 0  # CurrentTime
    x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(event))
    x11.XSync(dpy, 0)
    x11.XCloseDisplay(dpy)


def settled_pixels(env, window, timeout=30.0):
    """A window's pixels once they have stayed the same for a fifth of a second."""
    return settled(lambda: Screen(env, window), "the window to stop changing", timeout, quiet=0.2).pixels


class WineProgram:
    """A Windows program with a window, started under Wine on the test's X server."""

    def __init__(self, xserver, program, *args, **env):
        self.env = wine_env(xserver, **env)
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen([WINE_RUN, program, *args], env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=self.log)
        self.window = wait_for(self._find_window, 60, "the main window")

    def _find_window(self):
        if self.process.poll() is not None:
            raise AssertionError("the program ended early: " + self.stderr())
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % TITLE],
                               env=self.env, capture_output=True, text=True).stdout.split()
        return found[0] if found else None

    def stderr(self):
        self.log.seek(0)
        return self.log.read().decode("utf-8", "replace")

    def key(self, *keys):
        xdo(self.env, "key", "--delay", "50", *keys)

    def pixels(self):
        return Screen(self.env, self.window).pixels

    def settled(self):
        """The window's pixels once they have stopped changing."""
        return settled_pixels(self.env, self.window)

    def click_and_key(self, *keys, x=40, y=200):
        """Clicks into the window (Wine gives it the keyboard then, as Windows does), then presses the
        keys, and waits for the window to change. A key pressed before Wine has taken the click in
        goes nowhere: then all of it once more."""
        for attempt in range(2):
            xdo(self.env, "mousemove", "--window", self.window, str(x), str(y))
            xdo(self.env, "click", "1")
            before = self.settled()
            self.key(*keys)
            try:
                wait_for(lambda: self.pixels() != before, 5, "the window to change")
                return
            except AssertionError:
                if attempt == 1:
                    raise

    def screenshot(self, path):
        subprocess.run(["import", "-window", self.window, path], env=self.env, check=True, timeout=60)

    def close(self, timeout=30):
        """Closes the window as a user does, then waits for the program to end."""
        send_delete_window(self.env["DISPLAY"], int(self.window))
        self.process.wait(timeout)
        return self.process.returncode

    def kill(self):
        # The program is a process of the Wine session, not necessarily the one started here.
        if self.process.poll() is None:
            end_wine()
            self.process.kill()
            self.process.wait()
        self.log.close()


def resource(program, kind, name=None):
    """The name and bytes of a resource (type `kind`, numbered `name`, or else the first, its
    first language) from the .rsrc section of a PE file, as Windows' FindResource finds it. A name
    that is text comes back as text, upper case as resource compilers store it."""
    with open(program, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise AssertionError("not a PE file: " + program)
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    table = pe + 24 + optional_size
    for i in range(sections):
        section, _, rva, _, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
        if section.rstrip(b"\0") == b".rsrc":
            break
    else:
        raise AssertionError("no resources in " + program)

    def child(offset, wanted):
        """The first entry of a directory that is `wanted`: named entries come first, in order."""
        named, numbered = struct.unpack_from("<12xHH", data, raw + offset)
        for k in range(named + numbered):
            ident, target = struct.unpack_from("<II", data, raw + offset + 16 + 8 * k)
            if wanted is None or ident == wanted:
                if ident & 0x80000000:
                    at = raw + (ident & 0x7FFFFFFF)
                    length = struct.unpack_from("<H", data, at)[0]
                    ident = data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
                return ident, target & 0x7FFFFFFF
        raise AssertionError("no resource %r in %s" % (wanted, program))

    found, names = child(child(0, kind)[1], name)
    _, entry = child(names, None)
    data_rva, size = struct.unpack_from("<II", data, raw + entry)
    start = raw + data_rva - rva
    return found, data[start:start + size]


def manifest(program):
    """The application manifest inside a Windows program: resource type 24, name 1."""
    return resource(program, 24, 1)[1].decode("utf-8")


def imported_dlls(program):
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", program], capture_output=True,
                          text=True, check=True).stdout
    return [line.split(":", 1)[1].strip() for line in dump.splitlines() if "DLL Name:" in line]
