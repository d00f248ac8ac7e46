"""The Debian package: built from the build folder, checked by lintian, then installed with apt-get,
used and removed again, all inside a mount namespace whose /usr, /etc and /var are overlays on the
real ones, so that the machine itself is never touched."""
import glob
import os
import subprocess
import sys
import unittest

from testkit.harness import BUILD, XTestCase

INSIDE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "inside_namespace.py")


class Package(XTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        for old in glob.glob(os.path.join(BUILD, "revideved_*.deb")):
            os.remove(old)
        subprocess.run(["cpack", "-G", "DEB"], cwd=BUILD, check=True, stdout=subprocess.DEVNULL)
        cls.deb = glob.glob(os.path.join(BUILD, "revideved_*_amd64.deb"))[0]

    def test_lintian_reports_nothing(self):
        result = subprocess.run(["lintian", "--fail-on", "error,warning", self.deb], capture_output=True,
                                text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "")

    def test_it_installs_runs_and_removes_itself(self):
        if os.geteuid() != 0 or subprocess.run(["unshare", "-m", "true"]).returncode != 0:
            self.skipTest("needs root and mount namespaces")
        work = self.make_dir()
        result = subprocess.run(
            ["unshare", "-m", "--propagation", "private", sys.executable, INSIDE, self.deb, work],
            env=self.xserver.env(LC_ALL="C", REVIDEVED_BUILD=BUILD), capture_output=True, text=True,
            timeout=600)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        print(result.stdout, end="")
        for path in ["/usr/bin/revideved-cli", "/usr/lib/revideved"]:
            self.assertFalse(os.path.exists(path), path + " reached the real machine")


if __name__ == "__main__":
    unittest.main()
