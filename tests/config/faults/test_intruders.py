"""Nobody but root can stop, read or spoil a save: a plain user holding every lock it can take on
every object near the file, lock files that someone else could open, and the modes that new files
get whatever the umask. Run as root, with the other user played by nobody (65534)."""
import os
import shutil
import stat
import subprocess
import tempfile
import unittest

from testkit.conffile import THREE_GROUPS, file, record, read_bytes, write_bytes
from testkit.harness import CONFIG_DIR as EDITOR_DIR, PROGRAM as EDITOR, Editor, XTestCase, locales, wait_for

CLI = os.environ["REVIDEVED_CLI_BIN"]
NOBODY = 65534
LOCK = ".ostrelfsp.conf.lock"
ONE = file(record(1, 1, False, b"0301234"))

# As nobody: every lock that can be had on each path given, each on a descriptor of its own, held
# until its standard input closes. Says what it holds, one line a lock, then "holding".
INTRUDER = r"""
import fcntl, os, struct, sys
def flock_struct(kind):
    return struct.pack("hhqqixxxx", kind, 0, 0, 0, 0)
held = []
for path in sys.argv[1:]:
    for mode in (os.O_RDWR, os.O_WRONLY, os.O_RDONLY):
        try:
            fd = os.open(path, mode)
        except OSError as e:
            print("cannot open %s %d" % (path, mode), flush=True)
            continue
        writable = mode != os.O_RDONLY
        tries = [("flock", lambda fd: fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)),
                 ("flock-shared", lambda fd: fcntl.flock(fd, fcntl.LOCK_SH | fcntl.LOCK_NB))]
        for name, command in (("ofd", fcntl.F_OFD_SETLK), ("posix", fcntl.F_SETLK)):
            kinds = [fcntl.F_WRLCK, fcntl.F_RDLCK] if writable else [fcntl.F_RDLCK]
            for kind in kinds:
                tries.append(("%s-%d" % (name, kind),
                              lambda fd, c=command, k=kind: fcntl.fcntl(fd, c, flock_struct(k))))
        for name, take in tries:
            lock_fd = os.open(path, mode)
            try:
                take(lock_fd)
                held.append(lock_fd)
                print("holds %s %s" % (name, path), flush=True)
            except OSError:
                os.close(lock_fd)
        os.close(fd)
print("holding", flush=True)
sys.stdin.read()
"""


def as_nobody(*command):
    return ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"] + list(command)


def document(ctrl, outbound):
    return ('{"format": "revideved", "version": 1, "groups": [{"ctrl": %d, "lines": 1, "clip": false, '
            '"outbound": "%s", "inbound": []}]}' % (ctrl, outbound))


def version(ctrl, outbound):
    return file(record(ctrl, 1, False, outbound.encode()))


def english():
    env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG"))}
    env["LC_ALL"] = "C"
    return env


def root_folder():
    """A folder of root's that nobody may enter but not write, as /etc is."""
    folder = tempfile.mkdtemp(prefix="revideved-intruders-")
    os.chmod(folder, 0o755)
    return folder


class Intruder:
    """nobody, holding every lock it can take on the paths given."""

    def __init__(self, test, *paths):
        self.process = subprocess.Popen(as_nobody("python3", "-c", INTRUDER, *paths), stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        test.addCleanup(self.stop)
        self.said = []
        for line in self.process.stdout:
            if line.strip() == "holding":
                break
            self.said.append(line.strip())
        else:
            raise AssertionError("the intruder ended early: %r" % self.said)

    def holds(self, path):
        return [s.split()[1] for s in self.said if s.startswith("holds ") and s.split()[2] == path]

    def stop(self):
        """Lets go of every lock: it ends once its standard input is closed."""
        if not self.process.stdin.closed:
            self.process.stdin.close()
        self.process.wait(60)
        self.process.stdout.close()


@unittest.skipUnless(os.geteuid() == 0, "the other user is played by root's setpriv")
class Locks(unittest.TestCase):
    def setUp(self):
        self.dir = root_folder()
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.conf = os.path.join(self.dir, "ostrelfsp.conf")
        self.lock = os.path.join(self.dir, LOCK)

    write = staticmethod(write_bytes)
    read = staticmethod(read_bytes)

    def import_(self, ctrl, outbound, umask=None, conf=None):
        doc = os.path.join(self.dir, "doc.json")
        with open(doc, "w") as f:
            f.write(document(ctrl, outbound))
        try:
            return subprocess.run([CLI, "import", doc, "--file", conf or self.conf], env=english(), text=True,
                                  capture_output=True, timeout=60,
                                  preexec_fn=(lambda: os.umask(umask)) if umask is not None else None)
        finally:
            os.remove(doc)

    def test_a_user_holding_every_lock_near_the_file_stops_no_save(self):
        for lock_there in (False, True):
            with self.subTest(lock_there=lock_there):
                self.write(self.conf, ONE)
                if lock_there:
                    self.assertEqual(self.import_(1, "1").returncode, 0)
                intruder = Intruder(self, self.dir, self.conf, self.lock)
                # What a plain user can take: the folder and the file, any way; the lock file not at all.
                self.assertIn("flock", intruder.holds(self.dir))
                self.assertIn("flock", intruder.holds(self.conf))
                self.assertTrue(any(h.startswith("ofd") for h in intruder.holds(self.conf)), intruder.said)
                self.assertEqual(intruder.holds(self.lock), [])
                r = self.import_(2, "2222")
                intruder.stop()
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stderr, "")
                self.assertEqual(self.read(self.conf), version(2, "2222"))

    def test_the_lock_file_is_roots_alone_whatever_the_umask(self):
        for umask in (0o000, 0o002, 0o022, 0o077):
            with self.subTest(umask="%03o" % umask):
                for name in os.listdir(self.dir):
                    os.remove(os.path.join(self.dir, name))
                r = self.import_(2, "2222", umask=umask)
                self.assertEqual(r.returncode, 0, r.stderr)
                st = os.lstat(self.lock)
                self.assertTrue(stat.S_ISREG(st.st_mode))
                self.assertEqual((st.st_uid, stat.S_IMODE(st.st_mode)), (0, 0o600))
                opened = subprocess.run(as_nobody("python3", "-c", "import os, sys; os.open(sys.argv[1], os.O_RDONLY)",
                                                  self.lock), capture_output=True, text=True)
                self.assertIn("PermissionError", opened.stderr)
                # A second save takes the same lock file, as it is.
                self.assertEqual(self.import_(3, "3333", umask=umask).returncode, 0)
                self.assertEqual(os.lstat(self.lock).st_ino, st.st_ino)

    def test_a_new_configuration_is_0644_less_the_umask_never_more(self):
        cases = [(0o000, 0o644), (0o002, 0o644), (0o022, 0o644), (0o027, 0o640), (0o077, 0o600)]
        for umask, mode in cases:
            with self.subTest(umask="%03o" % umask):
                for name in os.listdir(self.dir):
                    os.remove(os.path.join(self.dir, name))
                r = self.import_(2, "2222", umask=umask)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(stat.S_IMODE(os.stat(self.conf).st_mode), mode)
                # A file that is there keeps its own mode, whatever the umask.
                os.chmod(self.conf, 0o664)
                self.assertEqual(self.import_(3, "3333", umask=umask).returncode, 0)
                self.assertEqual(stat.S_IMODE(os.stat(self.conf).st_mode), 0o664)

    def test_a_lock_file_that_others_could_open_is_refused_and_left_as_it_is(self):
        elsewhere = os.path.join(self.dir, "elsewhere")

        def planted_file(uid, mode):
            def make():
                self.write(self.lock, b"", mode)
                os.chown(self.lock, uid, uid)
            return make

        def planted_link():
            self.write(elsewhere, b"kept", 0o600)
            os.symlink(elsewhere, self.lock)

        cases = [
            ("another user's", planted_file(NOBODY, 0o600), "since it belongs to user %d" % NOBODY),
            ("readable by all", planted_file(0, 0o644), "since its mode 0644 lets other users open it"),
            ("readable by its group", planted_file(0, 0o640), "since its mode 0640 lets other users open it"),
            ("a link", planted_link, "since it is not a regular file"),
            ("a named pipe", lambda: os.mkfifo(self.lock, 0o600), "since it is not a regular file"),
            ("a folder", lambda: os.mkdir(self.lock, 0o700), "since it is not a regular file"),
        ]
        for what, make, why in cases:
            with self.subTest(what):
                shutil.rmtree(self.dir)
                os.mkdir(self.dir, 0o755)
                self.write(self.conf, ONE)
                make()
                before = os.lstat(self.lock)
                r = self.import_(2, "2222")
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(self.read(self.conf), version(2, "2222"))
                self.assertEqual(r.stderr.splitlines(), [
                    "revideved-cli: warning: configuration file '%s' is saved without a lock: its lock file '%s' "
                    "is left unused as it is, %s; another program that saves it the same way could write at the "
                    "same time" % (self.conf, self.lock, why)])
                after = os.lstat(self.lock)
                self.assertEqual((after.st_ino, after.st_mode, after.st_uid, after.st_size),
                                 (before.st_ino, before.st_mode, before.st_uid, before.st_size))
                if what == "a link":
                    self.assertEqual(self.read(elsewhere), b"kept")


def run_as_nobody(code, *args):
    r = subprocess.run(as_nobody("python3", "-c", code, *args), capture_output=True, text=True)
    assert r.returncode == 0, r.stderr


@unittest.skipUnless(os.geteuid() == 0, "the other user is played by root's setpriv")
class SharedFolder(unittest.TestCase):
    """--file in a folder that everyone may write, with the sticky bit, as /tmp: what another user
    puts there first."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="revideved-shared-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        os.chmod(self.dir, 0o1777)
        self.conf = os.path.join(self.dir, "ostrelfsp.conf")
        self.lock = os.path.join(self.dir, LOCK)
        write_bytes(self.conf, ONE)

    def import_(self, *user):
        doc = os.path.join(tempfile.mkdtemp(prefix="revideved-doc-"), "doc.json")
        self.addCleanup(shutil.rmtree, os.path.dirname(doc), True)
        os.chmod(os.path.dirname(doc), 0o755)
        with open(doc, "w") as f:
            f.write(document(2, "2222"))
        os.chmod(doc, 0o644)
        return subprocess.run(list(user) + [CLI, "import", doc, "--file", self.conf], env=english(), text=True,
                              capture_output=True, timeout=60)

    def refusal(self, why):
        return ["revideved-cli: warning: configuration file '%s' is saved without a lock: its lock file '%s' is "
                "left unused as it is, since %s; another program that saves it the same way could write at the "
                "same time" % (self.conf, self.lock, why)]

    def test_a_lock_file_that_another_user_made_first_and_holds_stops_nothing(self):
        elsewhere = os.path.join(self.dir, "roots")
        write_bytes(elsewhere, b"root's", 0o600)
        cases = [
            ("a file of its own, locked", "import os; os.close(os.open(os.sys.argv[1], os.O_CREAT | os.O_EXCL | os.O_RDWR, 0o600))",
             "it belongs to user %d" % NOBODY),
            ("a link to root's file", "import os; os.symlink(os.sys.argv[2], os.sys.argv[1])", "it is not a regular file"),
        ]
        for what, plant, why in cases:
            with self.subTest(what):
                for name in (LOCK,):
                    if os.path.lexists(self.lock):
                        os.remove(self.lock)
                run_as_nobody(plant, self.lock, elsewhere)
                intruder = Intruder(self, self.lock)
                before = os.lstat(self.lock)
                r = self.import_()
                intruder.stop()
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stderr.splitlines(), self.refusal(why))
                self.assertEqual(read_bytes(self.conf), version(2, "2222"))
                after = os.lstat(self.lock)
                self.assertEqual((after.st_ino, after.st_uid, after.st_size), (before.st_ino, before.st_uid, before.st_size))
                self.assertEqual(read_bytes(elsewhere), b"root's")

    def test_a_file_named_as_our_leftovers_that_another_user_made_stays(self):
        planted = os.path.join(self.dir, ".ostrelfsp.conf.tmp-revideved-abcdef")
        run_as_nobody("import sys; open(sys.argv[1], 'wb').write(b'theirs')", planted)
        r = self.import_()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, "")
        self.assertEqual(read_bytes(planted), b"theirs")

    def test_a_users_own_save_beside_roots_lock_file_goes_ahead_without_it(self):
        os.chmod(self.dir, 0o755)
        os.chown(self.dir, NOBODY, NOBODY)
        os.chown(self.conf, NOBODY, NOBODY)
        self.assertEqual(self.import_().returncode, 0)  # root's save makes the lock file
        os.chown(self.conf, NOBODY, NOBODY)
        r = self.import_(*as_nobody())
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr.splitlines(), self.refusal("it belongs to user 0"))
        self.assertEqual(os.stat(self.lock).st_uid, 0)


@unittest.skipUnless(os.geteuid() == 0, "the other user is played by root's setpriv")
class EditorAndImportBesideAnIntruder(XTestCase):
    """The editor's close and an import at once, while a plain user holds every lock it can take."""

    def setUp(self):
        # The editor's folder is a link to one of root's that nobody may enter, as /etc.
        self.real = root_folder()
        self.addCleanup(shutil.rmtree, self.real, True)
        shutil.rmtree(EDITOR_DIR, True)
        os.makedirs(os.path.dirname(EDITOR_DIR), exist_ok=True)
        os.symlink(self.real, EDITOR_DIR)
        self.addCleanup(os.makedirs, EDITOR_DIR)
        self.addCleanup(os.unlink, EDITOR_DIR)
        self.conf = os.path.join(self.real, "ostrelfsp.conf")

    def test_both_save_and_every_version_stays(self):
        with open(self.conf, "wb") as f:
            f.write(THREE_GROUPS)
        os.chmod(self.conf, 0o644)
        editor = Editor(self.xserver, EDITOR, locate=False, LOCPATH=locales(), LC_ALL="C")
        self.addCleanup(editor.kill)
        intruder = Intruder(self, self.real, self.conf, os.path.join(self.real, LOCK))
        self.assertIn("flock", intruder.holds(self.real))
        doc = os.path.join(tempfile.mkdtemp(prefix="revideved-doc-"), "doc.json")
        self.addCleanup(shutil.rmtree, os.path.dirname(doc), True)
        with open(doc, "w") as f:
            f.write(document(9, "9999"))
        import signal
        os.kill(editor.process.pid, signal.SIGSTOP)
        importing = subprocess.Popen([CLI, "import", doc, "--file", self.conf], env=english(), text=True,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        editor.request_close()
        out, err = importing.communicate(timeout=60)
        os.kill(editor.process.pid, signal.SIGCONT)
        self.assertEqual(importing.returncode, 0, err)
        # An editor whose save came second found the import's version and kept it aside: that close
        # stays open once, its bar naming the copy, and the next one ends it.
        wait_for(lambda: editor.process.poll() is not None or "written by someone else" in editor.stderr(), 60,
                 "the editor's save")
        if editor.process.poll() is None:
            editor.request_close()
        self.assertEqual(editor.process.wait(60), 0, editor.stderr())
        self.assertNotIn("another program", err + editor.stderr())
        kept = {}
        for name in os.listdir(self.real):
            if name.startswith("ostrelfsp.conf"):
                with open(os.path.join(self.real, name), "rb") as f:
                    kept[name] = f.read()
        # Whichever came second found the other's version and kept it, unless it was its own.
        self.assertIn(version(9, "9999"), kept.values(), kept)
        self.assertEqual(kept["ostrelfsp.conf"] in (version(9, "9999"), THREE_GROUPS), True, kept)


if __name__ == "__main__":
    unittest.main()
