"""The Windows Installer package under Wine: installed with msiexec quietly, the installed editor
started once, replaced by a newer version of the same upgrade code, then removed, leaving the
configuration file and its backups alone; the lock files beside them go."""
import getpass
import glob
import os
import shutil
import subprocess
import tempfile
import unittest

from testkit import wine
from testkit.wine import BUILD, CONF, PREFIX

from testkit import conffile
from test_installer import registry_values, unix_path

INSTALLED = os.path.join(PREFIX, "drive_c", "Program Files", "revideved")
ICON = os.path.join(os.path.dirname(__file__), "..", "..", "app", "revideved.ico")
# Windows Installer puts the Start-menu entry of a package with ALLUSERS=1 in the common Start menu
# (ProgramData), as the NSIS installer puts its own under this Wine. Wine's msi gives ProgramMenuFolder
# the user's Start menu whatever ALLUSERS says (dlls/msi/package.c, set_installer_properties: "FIXME:
# set to AllUsers profile path if ALLUSERS is set"), so here the entry lands there. Should a Wine
# take ALLUSERS into account, the common one is right.
COMMON_SHORTCUT, USER_SHORTCUT = SHORTCUTS = [
    os.path.join(PREFIX, "drive_c", folder, "Microsoft", "Windows", "Start Menu", "Programs", "Ostrel",
                 "Ostrel Fax Provider.lnk")
    for folder in ("ProgramData", os.path.join("users", getpass.getuser(), "AppData", "Roaming"))]
UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"


def packed(guid):
    """A product code as Windows Installer's own keys spell it: each of the first three groups
    reversed, and each byte of the rest with its two hex digits swapped."""
    groups = guid.strip("{}").split("-")
    rest = "".join(groups[3:])
    return "".join(group[::-1] for group in groups[:3]) + "".join(rest[i + 1] + rest[i] for i in range(0, len(rest), 2))
FILES = ["revideved.exe", "revideved-cli.exe", os.path.join("de", "LC_MESSAGES", "revideved.mo"),
         os.path.join("de", "LC_MESSAGES", "wxstd-3.2.mo"), os.path.join("en", "LC_MESSAGES", "revideved.mo")]


def properties(package):
    """The package's Property table, as msitools reads it."""
    table = subprocess.run(["msiinfo", "export", package, "Property"], capture_output=True, text=True,
                           check=True).stdout
    return dict(line.split("\t", 1) for line in table.splitlines()[3:] if "\t" in line)


class Msi(wine.WineTestCase):
    def msiexec(self, *args):
        result = wine.wine(self.xserver, "msiexec", *args, timeout=300)
        wine.wait_for_wine()
        return result

    def listed(self, product_code):
        return wine.wine(self.xserver, "reg", "query", UNINSTALL + "\\" + product_code).returncode == 0

    def test_installs_starts_upgrades_and_uninstalls_leaving_the_configuration(self):
        packages = glob.glob(os.path.join(BUILD, "revideved-*.msi"))
        self.assertEqual(len(packages), 1, packages)
        package = packages[0]
        built = properties(package)
        # A newer version of the same package, made as the build makes it.
        folder = tempfile.mkdtemp(prefix="revideved-msi-")
        self.addCleanup(shutil.rmtree, folder, True)
        major, minor, build = built["ProductVersion"].split(".")
        newer = os.path.join(folder, "revideved-newer.msi")
        subprocess.run([os.environ["REVIDEVED_WIXL"], "-a", "x64", "-D",
                        "Version=%s.%s.%d" % (major, minor, int(build) + 1), "-o", newer,
                        os.environ["REVIDEVED_WXS"]], cwd=os.environ["REVIDEVED_STAGE"], check=True,
                       capture_output=True)
        subprocess.run([os.path.join(os.path.dirname(os.environ["REVIDEVED_WXS"]), "msi-lock-files.sh"), newer],
                       check=True, capture_output=True)
        upgraded = properties(newer)
        self.assertEqual(upgraded["UpgradeCode"], built["UpgradeCode"])
        self.assertEqual(built["ALLUSERS"], "1")  # per machine
        self.assertEqual(built["ARPPRODUCTICON"], "revideved.ico")
        with open(CONF, "wb") as f:
            f.write(conffile.THREE_GROUPS)
        # The lock file of earlier versions, which anyone could open, goes at install.
        with open(CONF + ".lock", "wb"):
            pass
        self.addCleanup(lambda: os.path.exists(CONF + ".lock") and os.remove(CONF + ".lock"))

        result = self.msiexec("/i", wine.windows_path(package), "/qn")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertFalse(os.path.exists(CONF + ".lock"))
        for name in FILES:
            self.assertTrue(os.path.isfile(os.path.join(INSTALLED, name)), name)
        self.assertEqual([s for s in SHORTCUTS if os.path.isfile(s)], [USER_SHORTCUT])
        self.assertTrue(self.listed(built["ProductCode"]))

        # Windows' list of installed programs: name, version, publisher, where it is installed, how
        # to remove it, and neither a change nor a repair.
        listed = registry_values(self.xserver, UNINSTALL + "\\" + built["ProductCode"])
        expected = {
            "DisplayName": ("REG_SZ", "Ostrel Fax Provider"),
            "DisplayVersion": ("REG_SZ", built["ProductVersion"]),
            "Publisher": ("REG_SZ", "Ostrel"),
            "InstallLocation": ("REG_SZ", "C:\\Program Files\\revideved\\"),
            "NoModify": ("REG_DWORD", "0x1"),
            "NoRepair": ("REG_DWORD", "0x1"),
        }
        self.assertEqual({name: listed.get(name) for name in expected}, expected)
        self.assertIn("/X" + built["ProductCode"], listed["UninstallString"][1])
        self.assertEqual(unix_path(listed["InstallLocation"][1]), INSTALLED)
        # Its icon: the list takes a package's from the product's own key, a copy that Windows
        # Installer keeps of the package's icon.
        product = registry_values(self.xserver, r"HKLM\Software\Classes\Installer\Products" + "\\" +
                                  packed(built["ProductCode"]))
        self.assertEqual(product["ProductName"], ("REG_SZ", "Ostrel Fax Provider"))
        with open(ICON, "rb") as f:
            icon = f.read()
        with open(unix_path(product["ProductIcon"][1]), "rb") as f:
            self.assertEqual(f.read(), icon)

        # The installed editor comes up, as the Start menu starts it, and leaves the file as it was.
        self.assert_installed_editor_keeps(conffile.THREE_GROUPS)
        # And the installed tool reads the file in the Windows directory.
        shown = wine.wine(self.xserver, r"C:\Program Files\revideved\revideved-cli.exe", "check")
        self.assertEqual(shown.returncode, 0, shown.stderr)

        # The newer version takes the older one's place: one product, its files.
        result = self.msiexec("/i", wine.windows_path(newer), "/qn")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertFalse(self.listed(built["ProductCode"]))
        self.assertTrue(self.listed(upgraded["ProductCode"]))
        for name in FILES:
            self.assertTrue(os.path.isfile(os.path.join(INSTALLED, name)), name)
        # And the older one is refused over it.
        result = self.msiexec("/i", wine.windows_path(package), "/qn")
        self.assertNotEqual(result.returncode, 0)
        self.assertFalse(self.listed(built["ProductCode"]))

        kept = {CONF + ending: b"kept" + ending.encode() for ending in (".bak", ".bak.1", ".backup")}
        for path, content in list(kept.items()) + [(CONF + ".savelock", b"1234")]:
            with open(path, "wb") as f:
                f.write(content)
        self.addCleanup(lambda: [os.remove(p) for p in list(kept) + [CONF + ".savelock"] if os.path.exists(p)])
        result = self.msiexec("/x", wine.windows_path(newer), "/qn")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertFalse(os.path.exists(INSTALLED))
        for shortcut in SHORTCUTS:
            self.assertFalse(os.path.exists(os.path.dirname(shortcut)), shortcut)
        self.assertFalse(self.listed(upgraded["ProductCode"]))
        with open(CONF, "rb") as f:
            self.assertEqual(f.read(), conffile.THREE_GROUPS)
        for path, content in kept.items():  # the backups and an administrator's own file stay with it
            with open(path, "rb") as f:
                self.assertEqual(f.read(), content, path)
        self.assertFalse(os.path.exists(CONF + ".savelock"))  # the saves' lock file, no data, goes


if __name__ == "__main__":
    unittest.main()
