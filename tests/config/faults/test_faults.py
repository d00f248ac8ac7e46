"""Saving never leaves a broken file: each step of a save made to fail in turn, and saves killed at
random moments. After each, the file holds the old configuration or the new one, byte for byte.
A failure after the rename leaves the new one and says so; backups go only where nothing stands."""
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

from testkit.conffile import file, record, read_bytes, write_bytes

SAVE_TOOL = os.environ["SAVE_TOOL"]
FAULTSHIM = os.environ["FAULTSHIM"]
CLI = os.environ.get("REVIDEVED_CLI_BIN")
OLD = file(record(1, 1, False, b"0301234", (b"11",)), record(2, 4, True, b"0309999"))
DAMAGED = OLD + b"\x01"  # a save keeps it as a backup before it replaces it
# The steps after the rename, and the system's error each gives.
AFTER_RENAME = [("dirsync", errno.EIO), ("diropen", errno.EMFILE)]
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


    def test_a_folder_that_cannot_be_flushed_fails_the_save_with_the_new_file_in_place(self):
        new = self.new_three()
        for step, code in AFTER_RENAME:
            with self.subTest(step):
                self.write_old()
                result = save(self.folder, "three", {"LD_PRELOAD": FAULTSHIM, "REVIDEVED_FAIL": step})
                self.assertEqual(result.returncode, 1, result.stderr)
                with open(self.path, "rb") as f:
                    self.assertEqual(f.read(), new)
                self.assertEqual(saved(self.folder), ["ostrelfsp.conf"])
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertEqual(lines[0].count(self.path), 1, lines[0])
                self.assertIn("die Konfigurationsdatei \u201e%s\u201c wurde ersetzt, aber ihr Ordner konnte nicht "
                              "auf den Datentr\u00e4ger geschrieben werden (Fehler %d: %s): nach einem Absturz "
                              "k\u00f6nnte wieder die alte Fassung dastehen" % (self.path, code, os.strerror(code)),
                              lines[0])

    @unittest.skipUnless(CLI, "built without revideved-cli")
    def test_an_import_whose_folder_cannot_be_flushed_exits_3_and_does_not_say_replaced(self):
        doc = os.path.join(self.folder, "doc.json")
        with open(doc, "w") as f:
            f.write('{"format": "revideved", "version": 1, "groups": [{"ctrl": 7, "lines": 1, "clip": false, '
                    '"outbound": "0707", "inbound": []}]}')
        env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG"))}
        for step, code in AFTER_RENAME:
            with self.subTest(step):
                self.write_old()
                result = subprocess.run([CLI, "import", doc, "--file", self.path], capture_output=True, text=True,
                                        env={**env, "LC_ALL": "C", "LD_PRELOAD": FAULTSHIM, "REVIDEVED_FAIL": step},
                                        timeout=60)
                self.assertEqual(result.returncode, 3, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertEqual(result.stderr.splitlines(), [
                    "revideved-cli: configuration file '%s' was replaced, but its folder could not be flushed to "
                    "disk (error %d: %s): after a crash, the old version may be back"
                    % (self.path, code, os.strerror(code))])
                with open(self.path, "rb") as f:
                    self.assertEqual(f.read(), file(record(7, 1, False, b"0707")))
                self.assertEqual(saved(self.folder), ["doc.json", "ostrelfsp.conf"])


def backup_name(path, n):
    return path + ".bak" + ("" if n == 0 else ".%d" % n)


class Backups(unittest.TestCase):
    """A damaged file is kept beside it before the save replaces it: under a name where nothing
    stands, or in a copy of the same bytes that only this user can have written."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="revideved-backups-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.path = os.path.join(self.folder, "ostrelfsp.conf")
        self.elsewhere = tempfile.mkdtemp(prefix="revideved-elsewhere-")
        self.addCleanup(shutil.rmtree, self.elsewhere, True)

    write = staticmethod(write_bytes)
    read = staticmethod(read_bytes)

    def save_damaged(self):
        self.write(self.path, DAMAGED)
        result = save(self.folder, "three")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotEqual(self.read(self.path), DAMAGED)
        return result

    def test_a_thousand_backups_do_not_stop_a_save_and_the_count_is_said(self):
        # Half of them of the damaged file's size, so that their bytes are compared too.
        kept = {}
        for n in range(1000):
            content = DAMAGED[:-1] + bytes([2 + n % 200]) if n % 2 else b"backup %d" % n
            self.write(backup_name(self.path, n), content)
            kept[n] = content
        result = self.save_damaged()
        self.assertEqual(self.read(backup_name(self.path, 1000)), DAMAGED)
        for n, content in kept.items():
            self.assertEqual(self.read(backup_name(self.path, n)), content)
        lines = result.stderr.splitlines()
        self.assertIn("wird als \u201e%s.bak.1000\u201c aufbewahrt" % self.path, result.stderr)
        self.assertIn("es gibt jetzt 1001 Sicherungskopien der Konfigurationsdatei, \u201e%s.bak\u201c bis "
                      "\u201e%s.bak.1000\u201c: keines der Programme l\u00f6scht eine; der Administrator entfernt "
                      "die, die nicht mehr gebraucht werden" % (self.path, self.path), result.stderr)
        self.assertEqual(len(lines), 2, result.stderr)

    def test_few_backups_are_not_counted(self):
        for n in range(50):
            self.write(backup_name(self.path, n), b"backup %d" % n)
        result = self.save_damaged()
        self.assertEqual(self.read(backup_name(self.path, 50)), DAMAGED)
        self.assertNotIn("Sicherungskopien", result.stderr)

    def test_what_stands_at_a_backup_name_is_passed_over_unless_it_is_our_own_copy(self):
        target = os.path.join(self.elsewhere, "zz-x")
        same = os.path.join(self.elsewhere, "same")
        root = os.geteuid() == 0

        def dangling():
            os.symlink(target, backup_name(self.path, 0))

        def link_to_same_bytes():
            self.write(same, DAMAGED)
            os.symlink(same, backup_name(self.path, 0))

        def folder():
            os.mkdir(backup_name(self.path, 0))

        def writable_by_others():
            self.write(backup_name(self.path, 0), DAMAGED, 0o666)

        def planted_in_a_shared_folder():
            os.chmod(self.folder, 0o1777)
            self.write(backup_name(self.path, 0), DAMAGED, 0o644)
            os.chown(backup_name(self.path, 0), 65534, 65534)

        def our_own_copy():
            self.write(backup_name(self.path, 0), DAMAGED, 0o644)

        cases = [("a link to nothing", dangling, 1, True),
                 ("a link to the same bytes", link_to_same_bytes, 1, True),
                 ("a folder", folder, 1, True),
                 ("the same bytes that others may write", writable_by_others, 1, True),
                 ("the same bytes from another user in a shared folder", planted_in_a_shared_folder, 1, root),
                 ("our own copy of the same bytes, taken again", our_own_copy, 0, True)]
        for name, plant, expected, possible in cases:
            with self.subTest(name):
                if not possible:
                    self.skipTest("giving a file to another user takes root")
                for folder in (self.folder, self.elsewhere):
                    shutil.rmtree(folder)
                    os.mkdir(folder, 0o700)
                plant()
                first = os.lstat(backup_name(self.path, 0))
                result = self.save_damaged()
                kept = backup_name(self.path, expected)
                self.assertEqual(self.read(kept), DAMAGED)
                self.assertFalse(os.path.islink(kept))
                self.assertEqual(os.lstat(kept).st_uid, os.geteuid())
                self.assertIn("\u201e%s\u201c aufbewahrt" % kept, result.stderr)
                # What stood at the first name is as it was, and no name beyond the one used is taken.
                now = os.lstat(backup_name(self.path, 0))
                self.assertEqual((now.st_ino, now.st_mode, now.st_uid), (first.st_ino, first.st_mode, first.st_uid))
                self.assertFalse(os.path.lexists(backup_name(self.path, expected + 1)))
                self.assertFalse(os.path.lexists(target))
                if os.path.exists(same):
                    self.assertEqual(self.read(same), DAMAGED)


if __name__ == "__main__":
    unittest.main()
