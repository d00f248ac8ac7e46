"""The Windows programs as the installers hold them (the build's stage folder), read as administrators'
tools read them: the version resource, the linker's address randomization and data execution
prevention, the manifest's DPI awareness; and the editor's pictures under Wine, drawn for the
screen's scale."""
import json
import math
import os
import struct
import subprocess
import unittest
import xml.etree.ElementTree as ElementTree

from testkit import wine
from testkit.wine import CONF, WineProgram, XServer

from testkit import conffile

STAGE = os.environ["REVIDEVED_STAGE"]
VERSION = os.environ["REVIDEVED_VERSION"]
COPYRIGHT_FILE = os.path.join(os.path.dirname(__file__), "..", "..", "packaging", "copyright")
ICON_FILE = os.path.join(os.path.dirname(__file__), "..", "..", "app", "revideved.ico")
# Each program with the description that Task Manager and Explorer show for it.
PROGRAMS = {
    "revideved.exe": "Ostrel Fax Provider",
    "revideved-cli.exe": "Ostrel Fax Provider command-line tool",
}


def version_numbers(text):
    """The four numbers of a version, as Windows compares them: 1.0 is 1.0.0.0."""
    numbers = [int(part) for part in text.split(".")]
    return numbers + [0] * (4 - len(numbers))


def version_info(program):
    """The version resource (RT_VERSION 16, VS_VERSION_INFO 1) as VerQueryValue reads it: the fixed
    part's file and product versions, each string table's strings by its language key, and the
    translations that VarFileInfo names."""
    _, data = wine.resource(program, 16, 1)

    def align(offset):
        return (offset + 3) & ~3

    def node(offset):
        length, value_length, text = struct.unpack_from("<HHH", data, offset)
        end = data.index(b"\0\0", offset + 6)
        while (end - offset) % 2:  # a UTF-16 NUL starts at an even offset
            end = data.index(b"\0\0", end + 1)
        key = data[offset + 6:end].decode("utf-16-le")
        position = align(end + 2)
        size = value_length * 2 if text else value_length
        value = data[position:position + size]
        if text:
            value = value.decode("utf-16-le").rstrip("\0")
        position = align(position + size)
        children = []
        while position < offset + length:
            children.append(node(position))
            position = align(position + children[-1][3])
        return key, value, children, length

    key, fixed, children, _ = node(0)
    if key != "VS_VERSION_INFO":
        raise AssertionError("the version resource is %r" % key)
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    if signature != 0xFEEF04BD:
        raise AssertionError("no VS_FIXEDFILEINFO in " + program)

    def numbers(ms, ls):
        return [ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF]

    tables, translations = {}, []
    for block, _, entries, _ in children:
        if block == "StringFileInfo":
            for language, _, strings, _ in entries:
                # Looked up without regard to case: NSIS writes 000004b0, windres 040904B0.
                tables[language.upper()] = {name: value for name, value, _, _ in strings}
        elif block == "VarFileInfo":
            for name, value, _, _ in entries:
                if name == "Translation":
                    translations += ["%04X%04X" % pair for pair in struct.iter_unpack("<HH", value)]
    return numbers(file_ms, file_ls), numbers(product_ms, product_ls), tables, translations


def copyright_line():
    with open(COPYRIGHT_FILE, encoding="utf-8") as f:
        for line in f:
            if line.startswith("Copyright: "):
                return line[len("Copyright: "):].strip()
    raise AssertionError("no Copyright line in " + COPYRIGHT_FILE)


class Files(unittest.TestCase):
    def test_both_programs_and_the_installer_carry_the_projects_version_and_names(self):
        common = {"CompanyName": "Ostrel", "ProductName": "Ostrel Fax Provider", "FileVersion": VERSION,
                  "ProductVersion": VERSION, "LegalCopyright": "Copyright " + copyright_line()}
        files = {os.path.join(STAGE, name): dict(common, FileDescription=description, InternalName=name,
                                                 OriginalFilename=name)
                 for name, description in PROGRAMS.items()}
        setup = os.path.join(os.environ["REVIDEVED_BUILD"], "revideved-%s-setup.exe" % VERSION)
        if os.path.exists(setup):  # made where makensis is installed
            files[setup] = dict(common, FileDescription="Ostrel Fax Provider setup")
        for path, strings in files.items():
            with self.subTest(os.path.basename(path)):
                file_version, product_version, tables, translations = version_info(path)
                self.assertEqual(file_version, version_numbers(VERSION))
                self.assertEqual(product_version, version_numbers(VERSION))
                # Explorer looks up the strings under the language and code page that VarFileInfo names.
                self.assertEqual(list(tables), translations)
                self.assertEqual(tables[translations[0]], strings)

    def test_both_programs_are_built_for_address_randomization_and_without_executable_data(self):
        for name in PROGRAMS:
            with self.subTest(name):
                dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", os.path.join(STAGE, name)],
                                      capture_output=True, text=True, check=True).stdout
                lines = dump.splitlines()
                start = next(i for i, line in enumerate(lines) if line.startswith("DllCharacteristics"))
                flags = set()
                for line in lines[start + 1:]:
                    if not line.startswith("\t\t"):
                        break
                    flags.add(line.strip())
                self.assertLessEqual({"DYNAMIC_BASE", "HIGH_ENTROPY_VA", "NX_COMPAT"}, flags, lines[start])

    def test_the_editors_first_icon_is_the_programs_own(self):
        # The one that Explorer and the installers' entries ("revideved.exe,0") show: the first
        # icon group, which holds the images of app/revideved.ico.
        name, group = wine.resource(os.path.join(STAGE, "revideved.exe"), 14)
        self.assertEqual(name, "REVIDEVED")
        with open(ICON_FILE, "rb") as f:
            icon = f.read()
        self.assertEqual(group[:6], icon[:6])  # the same kind and number of images
        count = struct.unpack_from("<H", icon, 4)[0]
        # Each image's size, colours and bit depth; the file gives the image's place where the
        # group gives its resource's number.
        self.assertEqual([group[6 + 14 * i:6 + 14 * i + 12] for i in range(count)],
                         [icon[6 + 16 * i:6 + 16 * i + 12] for i in range(count)])

    def test_the_editors_manifest_says_it_draws_for_each_monitors_scale(self):
        text = wine.manifest(os.path.join(STAGE, "revideved.exe"))
        root = ElementTree.fromstring(text)
        settings = "{urn:schemas-microsoft-com:asm.v3}"
        found = {element.tag: element.text for element in
                 root.iterfind("%sapplication/%swindowsSettings/*" % (settings, settings))}
        self.assertEqual(found, {
            "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}dpiAware": "true/pm",
            "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}dpiAwareness": "PerMonitorV2,PerMonitor",
        })
        identity = root.find("{urn:schemas-microsoft-com:asm.v1}assemblyIdentity")
        self.assertEqual(identity.get("version"), ".".join(map(str, version_numbers(VERSION))))


# The Add picture's badge, a plus of 20 square units on the pictures' grid of 16 (ui/icons.cpp), in
# the light theme's green; the face's colour cuts it out of the page around it.
GREEN = (0x1A, 0x7F, 0x4B)
BADGE_AREA = 20


def badge_area(screen):
    """The Add badge's area in pixels: each pixel counted by how much green it holds, from the face
    to the green, so that the edges a scale of 1.5 smooths count by half."""
    exact = screen.box(lambda r, g, b: max(abs(r - GREEN[0]), abs(g - GREEN[1]), abs(b - GREEN[2])) <= 2)
    if exact is None:
        return None
    left, top, right, bottom = exact
    face = screen.at(right + 2, (top + bottom) // 2)
    towards = [g - f for g, f in zip(GREEN, face)]
    norm = sum(d * d for d in towards)
    area = 0.0
    for y in range(top - 2, bottom + 3):
        for x in range(left - 2, right + 3):
            offset = [c - f for c, f in zip(screen.at(x, y), face)]
            share = sum(o * d for o, d in zip(offset, towards)) / norm
            off_line = math.sqrt(sum((o - share * d) ** 2 for o, d in zip(offset, towards)))
            if off_line <= 24:  # neither the page's ink nor its paper
                area += min(max(share, 0.0), 1.0)
    return area


class Scale(unittest.TestCase):
    """The editor in a Wine folder of this suite's own, whose screen's DPI each case sets as Windows'
    display settings do: HKCU\\Control Panel\\Desktop, LogPixels."""

    def setUp(self):
        self.xserver = XServer()
        self.addCleanup(self.xserver.stop)
        wine.prepare(self.xserver)
        self.addCleanup(wine.end_wine)
        with open(CONF, "wb") as f:
            f.write(conffile.THREE_GROUPS)

    def test_the_button_pictures_are_drawn_for_the_screens_scale(self):
        for dpi in (96, 144, 192):
            with self.subTest(dpi=dpi):
                result = wine.wine(self.xserver, "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                                   "/t", "REG_DWORD", "/d", str(dpi), "/f")
                self.assertEqual(result.returncode, 0, result.stderr)
                wine.end_wine()  # a new session reads the DPI anew
                editor = WineProgram(self.xserver, os.path.join(STAGE, "revideved.exe"), LANG="de_DE.UTF-8",
                                     LOCPATH=wine.locales())
                self.addCleanup(editor.kill)
                editor.settled()
                area = badge_area(wine.Screen(editor.env, editor.window))
                self.assertIsNotNone(area, "no Add picture")
                print("Add badge at %d DPI: %.1f pixels" % (dpi, area))
                # A picture drawn at its 16 pixels whatever the scale keeps the area it has at 96 DPI.
                self.assertAlmostEqual(math.sqrt(area / BADGE_AREA), dpi / 96, delta=0.08)
                self.assertEqual(editor.close(), 0, editor.stderr())
                with open(CONF, "rb") as f:
                    self.assertEqual(f.read(), conffile.THREE_GROUPS)

    def test_the_window_opens_at_the_size_the_screens_scale_asks(self):
        # Its sizes are in units of a scale of 1, which the screen's scale multiplies: half as wide
        # again at 144 DPI, as Windows would stretch a program that drew for 96 DPI alone.
        widths = {}
        for dpi in (96, 144):
            with self.subTest(dpi=dpi):
                result = wine.wine(self.xserver, "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                                   "/t", "REG_DWORD", "/d", str(dpi), "/f")
                self.assertEqual(result.returncode, 0, result.stderr)
                wine.end_wine()
                editor = WineProgram(self.xserver, os.path.join(STAGE, "revideved.exe"), LANG="de_DE.UTF-8",
                                     LOCPATH=wine.locales())
                self.addCleanup(editor.kill)
                editor.settled()
                info = subprocess.run(["xwininfo", "-id", editor.window], env=editor.env, capture_output=True,
                                      text=True, check=True).stdout
                # The list, as wide as its least width (its three short labels need less), as a
                # screen reader's client finds it.
                asked = wine.wine(self.xserver, os.path.join(os.environ["REVIDEVED_BUILD"], "tests", "windows",
                                                             "msaa_client.exe"))
                self.assertEqual(asked.returncode, 0, asked.stderr)
                rows = [json.loads(line)["rect"] for line in asked.stdout.splitlines()
                        if line.startswith("{") and json.loads(line)["class"] == "SysListView32"]
                self.assertEqual(len(rows), 1, asked.stdout)
                widths[dpi] = (int(info.split("Width:")[1].split()[0]), rows[0][2] - rows[0][0])
                print("at %d DPI: the window %d pixels wide, the list %d" % ((dpi,) + widths[dpi]))
                self.assertEqual(editor.close(), 0, editor.stderr())
        for what, part in (("window", 0), ("list", 1)):
            self.assertAlmostEqual(widths[144][part] / widths[96][part], 1.5, delta=0.04, msg=what)


if __name__ == "__main__":
    unittest.main()
