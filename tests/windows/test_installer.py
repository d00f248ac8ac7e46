"""The Windows installer under Wine: installed silently, the installed program started once, then
uninstalled, leaving the configuration file and its backups alone; the lock files beside them go."""
import glob
import os
import unittest

from testkit import wine
from testkit.wine import BUILD, CONF, PREFIX

from testkit import conffile

INSTALLED = os.path.join(PREFIX, "drive_c", "Program Files", "revideved")
VERSION = os.environ["REVIDEVED_VERSION"]
SHORTCUT = os.path.join(PREFIX, "drive_c", "ProgramData", "Microsoft", "Windows", "Start Menu",
                        "Programs", "Ostrel", "Ostrel Fax Provider.lnk")
KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\revideved"
FILES = ["revideved.exe", "revideved-cli.exe", "uninstall.exe",
         os.path.join("de", "LC_MESSAGES", "revideved.mo"), os.path.join("de", "LC_MESSAGES", "wxstd-3.2.mo"),
         os.path.join("en", "LC_MESSAGES", "revideved.mo")]


def registry_values(xserver, key):
    """A registry key's values as `reg query` lists them: name -> (type, data)."""
    result = wine.wine(xserver, "reg", "query", key)
    if result.returncode != 0:
        raise AssertionError("no key %s: %s" % (key, result.stderr))
    values = {}
    for line in result.stdout.splitlines():
        if line.startswith("    "):
            name, kind, *data = line[4:].split("    ", 2)
            values[name] = (kind, data[0] if data else "")
    return values


def unix_path(path):
    """The file in the Wine folder that a path on its drive C: names."""
    drive, rest = path[:3], path[3:]
    if drive.upper() != "C:\\":
        raise AssertionError("not on drive C: " + path)
    return os.path.join(PREFIX, "drive_c", *[part for part in rest.split("\\") if part])


class Installer(wine.WineTestCase):
    def test_installs_starts_and_uninstalls_leaving_the_configuration(self):
        setups = glob.glob(os.path.join(BUILD, "revideved-*-setup.exe"))
        self.assertEqual(len(setups), 1, setups)
        with open(CONF, "wb") as f:
            f.write(conffile.THREE_GROUPS)
        # The lock file of earlier versions, which anyone could open, goes at install.
        with open(CONF + ".lock", "wb"):
            pass
        self.addCleanup(lambda: os.path.exists(CONF + ".lock") and os.remove(CONF + ".lock"))

        result = wine.wine(self.xserver, setups[0], "/S")
        self.assertEqual(result.returncode, 0, result.stderr)
        wine.wait_for_wine()
        self.assertFalse(os.path.exists(CONF + ".lock"))
        for name in FILES:
            self.assertTrue(os.path.isfile(os.path.join(INSTALLED, name)), name)
        with open(os.path.join(BUILD, "revideved.exe"), "rb") as f:
            built = f.read()
        self.assertTrue(os.path.isfile(SHORTCUT))
        # Windows' list of installed programs: its name, version, publisher and icon, where it is,
        # how to remove it, and nothing to change or repair.
        folder = r"C:\Program Files\revideved"
        listed = registry_values(self.xserver, KEY)
        self.assertEqual(listed, {
            "DisplayName": ("REG_SZ", "Ostrel Fax Provider"),
            "DisplayVersion": ("REG_SZ", VERSION),
            "Publisher": ("REG_SZ", "Ostrel"),
            "DisplayIcon": ("REG_SZ", folder + r"\revideved.exe,0"),
            "InstallLocation": ("REG_SZ", folder),
            "UninstallString": ("REG_SZ", '"%s\\uninstall.exe"' % folder),
            "QuietUninstallString": ("REG_SZ", '"%s\\uninstall.exe" /S' % folder),
            "NoModify": ("REG_DWORD", "0x1"),
            "NoRepair": ("REG_DWORD", "0x1"),
        })
        # Those paths are the installed files: the icon's is the editor the installer holds.
        self.assertEqual(unix_path(listed["InstallLocation"][1]), INSTALLED)
        with open(os.path.join(os.environ["REVIDEVED_STAGE"], "revideved.exe"), "rb") as f:
            staged = f.read()
        with open(unix_path(listed["DisplayIcon"][1].rsplit(",", 1)[0]), "rb") as f:
            self.assertEqual(f.read(), staged)
        self.assertTrue(os.path.isfile(unix_path(listed["UninstallString"][1].strip('"'))))

        # The installed program, as the Start menu starts it.
        self.assert_installed_editor_keeps(conffile.THREE_GROUPS)
        # Stripped, but the same program.
        self.assertLess(os.path.getsize(os.path.join(INSTALLED, "revideved.exe")), len(built))

        # Backups of the configuration stay with it, and so does a file of an administrator's own; the
        # lock file of the saves, which holds no data, goes.
        kept = {CONF + ending: b"kept" + ending.encode() for ending in (".bak", ".bak.1", ".backup")}
        for path, content in list(kept.items()) + [(CONF + ".savelock", b"1234")]:
            with open(path, "wb") as f:
                f.write(content)
        self.addCleanup(lambda: [os.remove(p) for p in list(kept) + [CONF + ".savelock"] if os.path.exists(p)])

        # The uninstaller copies itself away and returns at once: wait for the copy to end.
        result = wine.wine(self.xserver, os.path.join(INSTALLED, "uninstall.exe"), "/S")
        self.assertEqual(result.returncode, 0, result.stderr)
        wine.wait_for_wine()
        self.assertFalse(os.path.exists(INSTALLED))
        self.assertFalse(os.path.exists(SHORTCUT))
        self.assertFalse(os.path.exists(os.path.dirname(SHORTCUT)))
        listed = wine.wine(self.xserver, "reg", "query", KEY)
        self.assertNotEqual(listed.returncode, 0, listed.stdout)
        with open(CONF, "rb") as f:
            self.assertEqual(f.read(), conffile.THREE_GROUPS)
        for path, content in kept.items():
            with open(path, "rb") as f:
                self.assertEqual(f.read(), content, path)
        self.assertFalse(os.path.exists(CONF + ".savelock"))


if __name__ == "__main__":
    unittest.main()
