"""The Debian packages, revideved (the editor) and revideved-cli (the tool and the catalogs): built
from the build folder, read, checked by lintian, then installed, used, upgraded and removed, each
time inside a mount namespace whose /usr, /etc and /var are overlays on the real ones, so that the
machine itself is never touched."""
import glob
import gzip
import os
import subprocess
import sys
import unittest

from testkit.harness import BUILD, XTestCase

INSIDE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "inside_namespace.py")

# What each package holds, and what it must not.
HOLDS = {
    "revideved": ["/usr/bin/revideved", "/usr/lib/revideved/revideved",
                  "/usr/share/polkit-1/actions/org.ostrel.revideved.policy",
                  "/usr/share/applications/revideved.desktop",
                  "/usr/share/icons/hicolor/scalable/apps/revideved.svg",
                  "/usr/share/man/man1/revideved.1.gz",
                  "/usr/share/doc/revideved/copyright", "/usr/share/doc/revideved/changelog.gz"],
    "revideved-cli": ["/usr/bin/revideved-cli", "/usr/lib/revideved/de/LC_MESSAGES/revideved.mo",
                      "/usr/lib/revideved/en/LC_MESSAGES/revideved.mo",
                      "/usr/share/man/man1/revideved-cli.1.gz",
                      "/usr/share/bash-completion/completions/revideved-cli",
                      "/usr/share/doc/revideved-cli/copyright", "/usr/share/doc/revideved-cli/changelog.gz"],
}


def field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True,
                          check=True).stdout.strip()


def relations(deb, name):
    """A relation field as its single relations, "libc6 (>= 2.34)" each."""
    return [r.strip() for r in field(deb, name).replace("|", ",").split(",") if r.strip()]


class Package(XTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        for old in glob.glob(os.path.join(BUILD, "revideved*.deb")):
            os.remove(old)
        subprocess.run(["cpack", "-G", "DEB"], cwd=BUILD, check=True, stdout=subprocess.DEVNULL)
        cls.debs = {}
        for package in HOLDS:
            found = glob.glob(os.path.join(BUILD, package + "_*_amd64.deb"))
            assert len(found) == 1, found
            cls.debs[package] = found[0]
        cls.version = field(cls.debs["revideved"], "Version")

    def test_lintian_reports_nothing_even_pedantic(self):
        for package, deb in self.debs.items():
            with self.subTest(package=package):
                result = subprocess.run(
                    ["lintian", "--pedantic", "--fail-on", "error,warning,info,pedantic", deb],
                    capture_output=True, text=True)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertEqual(result.stdout, "")

    def test_each_holds_its_own_files_and_changelog(self):
        for package, deb in self.debs.items():
            with self.subTest(package=package):
                self.assertEqual(field(deb, "Package"), package)
                self.assertEqual(field(deb, "Version"), self.version)
                listing = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True,
                                         check=True).stdout
                names = set(subprocess.run(["tar", "-t"], input=listing, capture_output=True,
                                           check=True).stdout.decode().split())
                names = {name[1:].rstrip("/") for name in names}
                for path in HOLDS[package]:
                    self.assertIn(path, names)
                for other, paths in HOLDS.items():
                    if other != package:
                        for path in paths:
                            self.assertNotIn(path, names)
                # Its changelog names it in every entry, the first at the version of the package.
                folder = self.make_dir()
                subprocess.run(["dpkg-deb", "-x", deb, folder], check=True)
                changelog = os.path.join(folder, "usr/share/doc", package, "changelog.gz")
                with gzip.open(changelog, "rt") as f:
                    entries = [line for line in f if line.strip() and not line[0].isspace()]
                self.assertTrue(entries[0].startswith("%s (%s) " % (package, self.version)), entries)
                for entry in entries:
                    self.assertTrue(entry.startswith(package + " ("), entry)

    def test_the_tool_needs_no_desktop_and_the_editor_needs_the_tool_of_its_version(self):
        tool = relations(self.debs["revideved-cli"], "Depends")
        self.assertTrue(any(r.startswith("libwxbase3.2") for r in tool), tool)  # what dpkg-shlibdeps found for the tool itself
        for relation in tool:
            for desktop in ("gtk", "libx11", "atk", "wx3.2-i18n", "pkexec", "polkit"):
                self.assertNotIn(desktop, relation.lower())
        editor = relations(self.debs["revideved"], "Depends")
        for needed in ("revideved-cli (= %s)" % self.version, "pkexec", "wx3.2-i18n"):
            self.assertIn(needed, editor)
        self.assertTrue(any(r.startswith("libwxgtk3.2") for r in editor), editor)
        # The tool and the catalogs were in the editor's package up to 1.0.
        for name in ("Breaks", "Replaces"):
            self.assertEqual(relations(self.debs["revideved-cli"], name), ["revideved (<< 1.1)"])

    def inside(self, scenario):
        if os.geteuid() != 0 or subprocess.run(["unshare", "-m", "true"]).returncode != 0:
            self.skipTest("needs root and mount namespaces")
        work = self.make_dir()
        result = subprocess.run(
            ["unshare", "-m", "--propagation", "private", sys.executable, INSIDE, scenario, work,
             self.debs["revideved"], self.debs["revideved-cli"]],
            env=self.xserver.env(LC_ALL="C", REVIDEVED_BUILD=BUILD), capture_output=True, text=True,
            timeout=600)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        print(result.stdout, end="")
        for path in ["/usr/bin/revideved-cli", "/usr/lib/revideved"]:
            self.assertFalse(os.path.exists(path), path + " reached the real machine")

    def test_the_tool_alone_then_the_editor_install_run_and_remove_themselves(self):
        self.inside("fresh")

    def test_an_upgrade_from_the_package_of_both_programs_keeps_them(self):
        for order in ("upgrade-editor-first", "upgrade-tool-first", "upgrade-tool-first-deconfiguring",
                      "upgrade-apt"):
            with self.subTest(order=order):
                self.inside(order)


if __name__ == "__main__":
    unittest.main()
