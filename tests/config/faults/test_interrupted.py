"""An import stopped by a signal in the middle of its save leaves nothing behind: SIGINT, SIGTERM
and SIGHUP wait until the new file has its name or the temporary file is gone. Only SIGKILL can
leave a temporary file, and the next save removes it."""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import unittest

from testkit.conffile import file, record
from testkit.harness import wait_for

CLI = os.environ["REVIDEVED_CLI_BIN"]
FAULTSHIM = os.environ["FAULTSHIM"]
LOCK = ".ostrelfsp.conf.lock"
LEFTOVER = re.compile(r"^\.ostrelfsp\.conf(\.bak(\.\d+)?)?\.tmp-revideved-[A-Za-z0-9]{6}$")
ONE = file(record(1, 1, False, b"0301234"))
SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


def document(groups, seed):
    """A document of many groups: its save takes long enough to be interrupted."""
    rows = ['{"ctrl": %d, "lines": 1, "clip": false, "outbound": "0%d", "inbound": ["%d", "%d"]}'
            % (1 + (i + seed) % 32, 300000000 + i * seed, 7000 + i, 8000 + seed) for i in range(groups)]
    return '{"format": "revideved", "version": 1, "groups": [%s]}' % ", ".join(rows)


def english(**extra):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG"))}
    env.update(LC_ALL="C", **extra)
    return env


class Interrupted(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="revideved-interrupted-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.conf = os.path.join(self.dir, "ostrelfsp.conf")
        self.docs = tempfile.mkdtemp(prefix="revideved-docs-")
        self.addCleanup(shutil.rmtree, self.docs, True)

    def doc(self, name, text):
        path = os.path.join(self.docs, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def beside(self):
        """What the folder holds but the file and its lock."""
        return sorted(n for n in os.listdir(self.dir) if n not in ("ostrelfsp.conf", LOCK))

    def start(self, doc, **env):
        return subprocess.Popen([CLI, "import", doc, "--file", self.conf], env=english(**env), text=True,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def held(self, doc):
        """An import stopped just before the rename that puts its file in place."""
        hold = tempfile.mkdtemp(prefix="revideved-hold-", dir=self.docs)
        process = self.start(doc, LD_PRELOAD=FAULTSHIM, REVIDEVED_HOLD=hold)
        wait_for(lambda: os.path.isdir(os.path.join(hold, "held")), 30, "the import at its rename")
        return process, hold

    def test_a_signal_before_the_rename_waits_for_it_and_leaves_nothing(self):
        doc = self.doc("small.json", document(3, 2))
        for sig in SIGNALS:
            with self.subTest(signal=sig.name):
                with open(self.conf, "wb") as f:
                    f.write(ONE)
                process, hold = self.held(doc)
                process.send_signal(sig)
                os.mkdir(os.path.join(hold, "go"))
                process.communicate(timeout=60)
                # It ended by the signal, once the new file was in place.
                self.assertEqual(process.returncode, -sig)
                self.assertNotEqual(self.read(self.conf), ONE)
                self.assertEqual(self.beside(), [])

    def test_a_signal_at_each_step_of_the_save_waits_for_its_end(self):
        """Each signal, sent by the preloaded library at each step of the save (the temporary file
        made, written, flushed, closed, renamed into place, the folder flushed): the import ends by it
        once the new file has its name, and nothing is left beside it."""
        doc = self.doc("large.json", document(20000, 3))
        r = subprocess.run([CLI, "import", doc, "--file", self.conf], env=english(), capture_output=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        new = self.read(self.conf)
        for step in ("create", "write", "fsync", "close", "rename", "dirsync"):
            for sig in SIGNALS:
                with self.subTest(step=step, signal=sig.name):
                    with open(self.conf, "wb") as f:
                        f.write(ONE)
                    process = self.start(doc, LD_PRELOAD=FAULTSHIM, REVIDEVED_SIGNAL="%d:%s" % (sig, step))
                    out, err = process.communicate(timeout=60)
                    self.assertEqual(process.returncode, -sig, err)
                    self.assertEqual(self.read(self.conf), new)
                    self.assertEqual(self.beside(), [])

    def test_what_a_killed_save_left_goes_with_the_next_save_and_nothing_else_does(self):
        with open(self.conf, "wb") as f:
            f.write(ONE)
        process, hold = self.held(self.doc("small.json", document(3, 2)))
        process.kill()
        process.communicate(timeout=60)
        left = self.beside()
        self.assertEqual(len(left), 1, left)
        self.assertRegex(left[0], LEFTOVER)
        # An administrator's own files beside it, with names close to ours.
        own = ["ostrelfsp.conf.backup", "ostrelfsp.conf.tmp-revideved-abcdef", ".ostrelfsp.conf.tmp-revideved-abc",
               ".ostrelfsp.conf.old.tmp-revideved-abcdef", ".ostrelfsp.conf.bak.x.tmp-revideved-abcdef"]
        for name in own:
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(b"mine")
        # One that a killed save of a backup left, too.
        backup_left = ".ostrelfsp.conf.bak.1.tmp-revideved-Zz09aB"
        with open(os.path.join(self.dir, backup_left), "wb") as f:
            f.write(ONE)
        os.chmod(os.path.join(self.dir, backup_left), 0o600)

        r = subprocess.run([CLI, "import", self.doc("again.json", document(2, 7)), "--file", self.conf],
                           env=english(), capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr.splitlines(), [
            "revideved-cli: configuration file '%s': 2 temporary files that an interrupted save left beside it "
            "were removed" % self.conf])
        self.assertEqual(self.beside(), sorted(own))
        for name in own:
            self.assertEqual(self.read(os.path.join(self.dir, name)), b"mine")


if __name__ == "__main__":
    unittest.main()
