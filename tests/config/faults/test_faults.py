"""Saving never leaves a broken file: each step of a save made to fail in turn, and saves killed at
random moments. After each, the file holds the old configuration or the new one, byte for byte."""
import errno
import os
import random
import resource
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from testkit.conffile import file, record

SAVE_TOOL = os.environ["SAVE_TOOL"]
FAULTSHIM = os.environ["FAULTSHIM"]
OLD = file(record(1, 1, False, b"0301234", (b"11",)), record(2, 4, True, b"0309999"))
LOCK = ".ostrelfsp.conf.lock"  # beside the file, made by the first save and never removed


def saved(folder):
    """What the folder holds but the lock file."""
    return sorted(n for n in os.listdir(folder) if n != LOCK)


def save(folder, which, env=None, preexec=None, user=None):
    command = [SAVE_TOOL, folder, which]
    if user:
        command = ["setpriv", "--reuid=%d" % user, "--regid=%d" % user, "--clear-groups"] + command
    return subprocess.run(command, env={**os.environ, **(env or {})}, preexec_fn=preexec,
                          capture_output=True, text=True, timeout=60)


class SaveFaults(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="revideved-faults-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.path = os.path.join(self.folder, "ostrelfsp.conf")

    def write_old(self):
        with open(self.path, "wb") as f:
            f.write(OLD)

    def assert_old_file_alone(self, result):
        with open(self.path, "rb") as f:
            self.assertEqual(f.read(), OLD)
        self.assertEqual(saved(self.folder), ["ostrelfsp.conf"])
        self.assertIn("Error", result.stderr)
        self.assertEqual(result.returncode, 1, result.stderr)  # the save says it failed

    def new_three(self):
        """The bytes of the new configuration, from a save that nothing disturbed."""
        folder = tempfile.mkdtemp(prefix="revideved-faults-")
        self.addCleanup(shutil.rmtree, folder, True)
        self.assertEqual(save(folder, "three").returncode, 0)
        with open(os.path.join(folder, "ostrelfsp.conf"), "rb") as f:
            return f.read()

    def test_each_failing_step_keeps_the_old_file(self):
        for step in ["create", "fsync", "close", "rename"]:
            with self.subTest(step):
                self.write_old()
                result = save(self.folder, "three", {"LD_PRELOAD": FAULTSHIM, "REVIDEVED_FAIL": step})
                self.assert_old_file_alone(result)
                # One line, which names the file once and then says "it".
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertEqual(lines[0].count(self.path), 1, lines[0])

    def test_a_file_system_that_cannot_lock_still_saves_and_says_so(self):
        self.write_old()
        result = save(self.folder, "three", {"LD_PRELOAD": FAULTSHIM, "REVIDEVED_FAIL": "lock"})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(saved(self.folder), ["ostrelfsp.conf"])
        with open(self.path, "rb") as f:
            self.assertEqual(f.read(), self.new_three())
        lines = result.stderr.splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        # The tool loads no catalog: the library's own words.
        self.assertIn("die Konfigurationsdatei \u201e%s\u201c wird ohne Sperre gespeichert, da \u201e%s\u201c nicht "
                      "gesperrt werden kann (Fehler %d: " % (self.path, os.path.join(self.folder, LOCK), errno.ENOLCK),
                      lines[0])

    def test_a_write_stopped_at_every_byte_keeps_the_old_file(self):
        size = len(self.new_three())
        for limit in range(size):
            with self.subTest(limit=limit):
                self.write_old()

                def limit_file_size():
                    # Past the limit write() fails with EFBIG instead of the signal killing us.
                    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                    resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

                # The old file is larger than some limits: only the new file's writes may fail.
                os.truncate(self.path, len(OLD))
                result = save(self.folder, "three", preexec=limit_file_size)
                self.assert_old_file_alone(result)

    def test_a_folder_it_may_not_write_keeps_the_old_file(self):
        self.write_old()
        if os.geteuid() == 0:
            os.chmod(self.folder, 0o755)  # root's, and the save runs as nobody
            result = save(self.folder, "three", user=65534)
        else:
            os.chmod(self.folder, 0o555)
            self.addCleanup(os.chmod, self.folder, 0o755)
            result = save(self.folder, "three")
        self.assert_old_file_alone(result)

    def test_killed_at_random_moments_the_file_is_old_or_new(self):
        contents, durations = {}, []
        for which in "ab":
            folder = tempfile.mkdtemp(prefix="revideved-faults-")
            self.addCleanup(shutil.rmtree, folder, True)
            process = subprocess.Popen([SAVE_TOOL, folder, which], stdout=subprocess.PIPE)
            process.stdout.readline()
            start = time.monotonic()
            process.wait()
            process.stdout.close()
            durations.append(time.monotonic() - start)
            with open(os.path.join(folder, "ostrelfsp.conf"), "rb") as f:
                contents[which] = f.read()
        self.assertNotEqual(contents["a"], contents["b"])
        longest = max(durations)

        # The kill lands at a random moment within the time a save takes. That time varies with
        # the machine's load, so the window follows it: a save that finished before its kill
        # narrows it, one that was interrupted widens it again up to the measured longest.
        rng = random.Random(20261216)
        shutil.copy(os.path.join(folder, "ostrelfsp.conf"), self.path)
        window, kills, tries = longest, 0, 0
        while kills < 150 and tries < 2000:
            which = "ab"[tries % 2]
            tries += 1
            process = subprocess.Popen([SAVE_TOOL, self.folder, which], stdout=subprocess.PIPE,
                                       stderr=subprocess.DEVNULL)
            process.stdout.readline()  # "saving": the save itself starts now
            time.sleep(rng.uniform(0, window))
            process.send_signal(signal.SIGKILL)
            process.wait()
            process.stdout.close()
            killed = process.returncode == -signal.SIGKILL
            kills += killed
            window = min(longest, window * 1.1) if killed else window / 2
            with open(self.path, "rb") as f:
                now = f.read()
            self.assertIn(now, (contents["a"], contents["b"]), "after try %d" % tries)
            for name in saved(self.folder):  # what a killed save could not clean up
                if name != "ostrelfsp.conf":
                    os.remove(os.path.join(self.folder, name))
        self.assertGreaterEqual(kills, 150)  # the saves were really interrupted, not finished


if __name__ == "__main__":
    unittest.main()
