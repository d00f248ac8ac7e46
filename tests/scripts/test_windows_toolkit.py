"""scripts/windows-toolkit.sh with the commands it builds with replaced by small stand-ins: where
its cache folder goes, how it is named, and two runs of it at once on one machine. The stand-in
for the toolkit's make records each build and holds it until the test lets it go."""
import os
import shutil
import stat
import subprocess
import tempfile
import unittest

from testkit.harness import wait_for

SCRIPT = os.environ.get("REVIDEVED_TOOLKIT_SCRIPT", os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "windows-toolkit.sh"))
# A bound on each wait for what a run does, far above what it takes.
PATIENCE = 120

FAKES = {
    "dpkg-query": r"""#!/bin/sh
for last; do :; done
case $last in
  googletest) printf '%s' "$FAKE_GTEST_VERSION" ;;
  *) printf '%s' "$FAKE_WX_VERSION" ;;
esac
""",
    "x86_64-w64-mingw32-g++-posix": "#!/bin/sh\necho 'x86_64-w64-mingw32-g++-posix (GCC) 12-stand-in'\n",
    "apt-get": r"""#!/bin/sh
for arg; do [ "$arg" = source ] && touch wxwidgets3.2_stand-in.dsc; done
exit 0
""",
    "dpkg-source": r"""#!/bin/sh
for last; do :; done
mkdir -p "$last" && printf '#!/bin/sh\necho configured\n' >"$last/configure" && chmod +x "$last/configure"
""",
    # The toolkit's build: recorded, then held until the test releases it. Its installation does nothing.
    "make": r"""#!/bin/sh
[ "$3" = install ] && exit 0
echo "$2" >>"$FAKE_BUILDS"
# Bounded, so that a make whose test has died gives up rather than waiting on for good.
deadline=$(( $(date +%s) + FAKE_PATIENCE ))
while [ ! -e "$FAKE_RELEASE" ]; do
  [ "$(date +%s)" -lt "$deadline" ] || { echo "never released" >&2; exit 1; }
  sleep 0.05
done
echo built
""",
    "cmake": r"""#!/bin/sh
while [ $# -gt 0 ]; do
  [ "$1" = -B ] && mkdir -p "$2"
  shift
done
exit 0
""",
}


class WindowsToolkit(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="revideved-toolkit-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        bin_dir = os.path.join(self.folder, "bin")
        os.mkdir(bin_dir)
        for name, text in FAKES.items():
            path = os.path.join(bin_dir, name)
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, 0o755)
        self.cache = os.path.join(self.folder, "cache")
        self.builds = os.path.join(self.folder, "builds")
        self.release = os.path.join(self.folder, "release")
        self.env = dict(os.environ, PATH=bin_dir + ":/usr/bin:/bin", REVIDEVED_CACHE=self.cache,
                        FAKE_BUILDS=self.builds, FAKE_RELEASE=self.release, FAKE_PATIENCE=str(PATIENCE),
                        FAKE_WX_VERSION="3.2.2+dfsg-2", FAKE_GTEST_VERSION="1.12.1-0.2")

    def start(self, **versions):
        """A run of the script, its standard error in a file of the test's: the process's `log`."""
        env = dict(self.env, **versions)
        log = tempfile.NamedTemporaryFile("w+", dir=self.folder, suffix=".err", delete=False)
        process = subprocess.Popen(["bash", SCRIPT], env=env, stdout=subprocess.PIPE, stderr=log, text=True)
        process.log = log.name
        log.close()
        return process

    @staticmethod
    def said(process):
        with open(process.log) as f:
            return f.read()

    def run_once(self, **versions):
        """A run whose build, if any, is let go at once; its folder."""
        open(self.release, "w").close()
        process = self.start(**versions)
        out, _ = process.communicate(timeout=PATIENCE)
        self.assertTrue(out.strip(), self.said(process))
        return out.strip()

    def built(self):
        if not os.path.exists(self.builds):
            return 0
        with open(self.builds) as f:
            return len(f.read().splitlines())

    def test_two_runs_at_once_build_once_and_both_get_the_result(self):
        first = self.start()
        wait_for(lambda: self.built() == 1, PATIENCE, "the first run's build")
        second = self.start()
        # The second run either waits for the first, or (the fault) builds over it at the same time.
        wait_for(lambda: self.built() > 1 or second.poll() is not None
                 or "waiting for another build" in self.said(second), PATIENCE, "the second run waiting or building")
        open(self.release, "w").close()
        folders = []
        for process in (first, second):
            out, _ = process.communicate(timeout=PATIENCE)
            self.assertEqual(process.returncode, 0, self.said(process))
            folders.append(out.strip())
        self.assertEqual(folders[0], folders[1])
        self.assertEqual(self.built(), 1, "the toolkit was built more than once")
        self.assertTrue(os.path.isfile(os.path.join(folders[0], "done")))
        self.assertTrue(os.path.isfile(os.path.join(folders[0], "make.log")))
        # The lock lies beside the folder, in the cache's own folder, for its owner alone.
        lock = os.lstat(folders[0] + ".lock")
        self.assertTrue(stat.S_ISREG(lock.st_mode))
        self.assertEqual(stat.S_IMODE(lock.st_mode), 0o600)
        self.assertEqual(stat.S_IMODE(os.lstat(self.cache).st_mode) & 0o022, 0)

    def test_the_folder_is_named_after_the_toolkit_and_googletest(self):
        folder = self.run_once()
        self.assertEqual(os.path.dirname(folder), self.cache)
        self.assertTrue(os.path.basename(folder).startswith("wx-msw-3.2.2+dfsg-2-"), folder)
        # The same inputs: the same folder, taken as it is.
        self.assertEqual(self.run_once(), folder)
        self.assertEqual(self.built(), 1)
        for versions in ({"FAKE_GTEST_VERSION": "1.14.0-1"}, {"FAKE_WX_VERSION": "3.2.4+dfsg-1"}):
            with self.subTest(**versions):
                other = self.run_once(**versions)
                self.assertNotEqual(other, folder)
                self.assertEqual(os.path.dirname(other), self.cache)

    def test_a_cache_others_can_change_is_refused(self):
        def writable_by_others():
            os.mkdir(self.cache)
            os.chmod(self.cache, 0o777)

        def lock_a_link():
            os.mkdir(self.cache, 0o700)
            folder = self.run_once()
            shutil.rmtree(folder)
            for path in (folder + ".lock", self.builds):
                if os.path.lexists(path):
                    os.remove(path)
            os.symlink(os.path.join(self.folder, "elsewhere"), folder + ".lock")

        for what, setup in (("a cache folder others can write", writable_by_others),
                            ("a lock file that is a link", lock_a_link)):
            with self.subTest(what):
                shutil.rmtree(self.cache, True)
                setup()
                open(self.release, "w").close()
                process = self.start()
                out, _ = process.communicate(timeout=PATIENCE)
                self.assertNotEqual(process.returncode, 0, out)
                self.assertEqual(out, "")
                self.assertEqual(self.built(), 0, self.said(process))
                self.assertFalse(os.path.exists(os.path.join(self.folder, "elsewhere")))


if __name__ == "__main__":
    unittest.main()
