"""Two writers of ours on one file: the real tool and the real editor, each stopped at the moment of
its save that matters (after its last look at the file, before its rename) by the preloaded shim,
so that they meet there every time. Whatever the order, no version that a writer put in place is
replaced unseen: it is the file, or a backup beside it."""
import os
import shutil
import subprocess
import tempfile
import unittest

from testkit.conffile import THREE_GROUPS, file, record
from testkit.harness import CONFIG_DIR as EDITOR_DIR, PROGRAM as EDITOR, Editor, XTestCase, locales, wait_for

CLI = os.environ["REVIDEVED_CLI_BIN"]
FAULTSHIM = os.environ["FAULTSHIM"]

ENGLISH = {"LC_ALL": "C"}
ONE = file(record(1, 1, False, b"0301234"))


def document(ctrl, outbound):
    return ('{"format": "revideved", "version": 1, "groups": [{"ctrl": %d, "lines": 1, "clip": false, '
            '"outbound": "%s", "inbound": []}]}' % (ctrl, outbound))


def version(ctrl, outbound):
    """The file that document(ctrl, outbound) makes."""
    return file(record(ctrl, 1, False, outbound.encode()))


class Writers(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="revideved-writers-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.conf = os.path.join(self.dir, "ostrelfsp.conf")

    def marks(self, name):
        folder = tempfile.mkdtemp(prefix="revideved-%s-" % name)
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    def write(self, path, content):
        with open(path, "wb") as f:
            f.write(content)

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def versions(self, folder=None):
        """Every configuration in the folder by name: the file and its backups."""
        folder = folder or self.dir
        names = sorted(n for n in os.listdir(folder) if n == "ostrelfsp.conf" or n.startswith("ostrelfsp.conf.bak"))
        return {n: self.read(os.path.join(folder, n)) for n in names}

    def import_(self, ctrl, outbound, hold=None, note=None, conf=None):
        """An import started, its document written first; `hold`: stopped before its rename;
        `note`: marks when it finds the lock taken."""
        doc = os.path.join(self.marks("doc"), "doc.json")
        with open(doc, "w") as f:
            f.write(document(ctrl, outbound))
        env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG"))}
        env.update(LC_ALL="C", LD_PRELOAD=FAULTSHIM)
        if hold:
            env["REVIDEVED_HOLD"] = hold
        if note:
            env["REVIDEVED_NOTE"] = note
        return subprocess.Popen([CLI, "import", doc, "--file", conf or self.conf], env=env, text=True,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def assert_every_version_kept(self, put, folder=None):
        """Each version that a writer put in place is still in the folder, under some name."""
        kept = self.versions(folder)
        for v in put:
            self.assertIn(v, kept.values(), "a version was lost; the folder holds %r" % kept)

    def test_an_import_that_meets_another_waits_and_keeps_its_version(self):
        self.write(self.conf, ONE)
        held, noted = self.marks("held"), self.marks("noted")
        first = self.import_(2, "2222", hold=held)
        wait_for(lambda: os.path.isdir(os.path.join(held, "held")), 30, "the first import at its rename")
        # The first has looked at the file and not yet replaced it. The second reads the same file,
        # and must not look again before the first is done.
        second = self.import_(3, "3333", note=noted)
        wait_for(lambda: second.poll() is not None or os.path.isdir(os.path.join(noted, "waiting")), 30,
                 "the second import to finish or to wait")
        os.mkdir(os.path.join(held, "go"))
        out1, err1 = first.communicate(timeout=60)
        out2, err2 = second.communicate(timeout=60)
        self.assertEqual((first.returncode, second.returncode), (0, 0), err1 + err2)
        self.assert_every_version_kept([version(2, "2222"), version(3, "3333")])
        self.assertEqual(self.versions(), {"ostrelfsp.conf": version(3, "3333"),
                                           "ostrelfsp.conf.bak": version(2, "2222")})
        self.assertEqual(err1, "")
        self.assertEqual(err2.splitlines(), [
            "revideved-cli: warning: configuration file '%s' was written by someone else since it was read; "
            "their version is kept as '%s.bak'" % (self.conf, self.conf)])

    def test_an_import_that_cannot_get_the_lock_fails_and_says_so(self):
        """A writer that holds the lock longer than the wait: the other gives up, changes nothing,
        and says that another program is saving, which process holds the lock, and where it is."""
        self.write(self.conf, ONE)
        held = self.marks("held")
        first = self.import_(2, "2222", hold=held)
        wait_for(lambda: os.path.isdir(os.path.join(held, "held")), 30, "the first import at its rename")
        second = self.import_(3, "3333")
        out2, err2 = second.communicate(timeout=60)
        os.mkdir(os.path.join(held, "go"))
        first.communicate(timeout=60)
        self.assertEqual(second.returncode, 3, err2)
        self.assertEqual(err2.splitlines(), [
            "revideved-cli: configuration file '%s' was not saved: another program is saving it right now "
            "(process %d holds its lock '%s')" % (self.conf, first.pid, os.path.join(self.dir, ".ostrelfsp.conf.lock"))])
        self.assertEqual(out2, "")
        self.assertEqual(self.versions(), {"ostrelfsp.conf": version(2, "2222")})

    def test_a_writer_that_died_holding_the_lock_blocks_nobody(self):
        self.write(self.conf, ONE)
        held = self.marks("held")
        first = self.import_(2, "2222", hold=held)
        wait_for(lambda: os.path.isdir(os.path.join(held, "held")), 30, "the first import at its rename")
        first.kill()
        first.communicate()
        second = self.import_(3, "3333")
        out, err = second.communicate(timeout=60)
        self.assertEqual(second.returncode, 0, err)
        self.assertEqual(self.read(self.conf), version(3, "3333"))

    def test_the_lock_is_beside_the_file_that_a_link_reaches(self):
        """Two paths to one file, one of them through a link: the writers still take turns."""
        real = self.marks("real")
        target = os.path.join(real, "ostrelfsp.conf")
        self.write(target, ONE)
        os.symlink(target, self.conf)
        held, noted = self.marks("held"), self.marks("noted")
        first = self.import_(2, "2222", hold=held, conf=target)
        wait_for(lambda: os.path.isdir(os.path.join(held, "held")), 30, "the first import at its rename")
        second = self.import_(3, "3333", note=noted, conf=self.conf)
        wait_for(lambda: second.poll() is not None or os.path.isdir(os.path.join(noted, "waiting")), 30,
                 "the second import to finish or to wait")
        os.mkdir(os.path.join(held, "go"))
        first.communicate(timeout=60)
        out, err = second.communicate(timeout=60)
        self.assertEqual(second.returncode, 0, err)
        # The file is replaced in the target's folder; the backup goes beside the name given.
        self.assertEqual(self.read(target), version(3, "3333"))
        self.assertEqual(self.read(self.conf + ".bak"), version(2, "2222"))

    def test_a_damaged_original_stays_while_others_are_kept_beside_it(self):
        """A damaged file kept once is never overwritten by the next backup, and a backup that holds
        the same bytes is taken again rather than written twice."""
        damaged = ONE + b"\x01"
        self.write(self.conf, damaged)
        for ctrl in (2, 3):
            r = self.import_(ctrl, "%d" % ctrl)
            out, err = r.communicate(timeout=60)
            self.assertEqual(r.returncode, 0, err)
        # Someone else's version, then another import: it is kept under a new name.
        self.write(self.conf, damaged)
        r = self.import_(4, "4")
        out, err = r.communicate(timeout=60)
        self.assertEqual(r.returncode, 0, err)
        self.assertEqual(err.splitlines(), [
            "revideved-cli: warning: configuration file '%s' was damaged; its original content is kept as "
            "'%s.bak'" % (self.conf, self.conf)])
        self.assertEqual(self.versions(), {"ostrelfsp.conf": version(4, "4"), "ostrelfsp.conf.bak": damaged})


class EditorAndImport(XTestCase):
    """The editor's close and an import on the editor's own file."""

    def setUp(self):
        shutil.rmtree(EDITOR_DIR, True)
        os.makedirs(EDITOR_DIR)
        self.conf = os.path.join(EDITOR_DIR, "ostrelfsp.conf")
        self.tmp = tempfile.mkdtemp(prefix="revideved-writers-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def folder(self, name):
        path = os.path.join(self.tmp, name)
        os.mkdir(path)
        return path

    def start(self, content, locate=False, **env):
        with open(self.conf, "wb") as f:
            f.write(content)
        editor = Editor(self.xserver, EDITOR, locate=locate, LOCPATH=locales(), LD_PRELOAD=FAULTSHIM,
                        **ENGLISH, **env)
        self.addCleanup(editor.kill)
        return editor

    def import_(self, ctrl, outbound, **env):
        doc = os.path.join(self.tmp, "doc%d.json" % ctrl)
        with open(doc, "w") as f:
            f.write(document(ctrl, outbound))
        full = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG"))}
        full.update(LC_ALL="C", LD_PRELOAD=FAULTSHIM, **env)
        return subprocess.Popen([CLI, "import", doc, "--file", self.conf], env=full, text=True,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def versions(self):
        names = sorted(n for n in os.listdir(EDITOR_DIR) if n.startswith("ostrelfsp.conf"))
        out = {}
        for n in names:
            with open(os.path.join(EDITOR_DIR, n), "rb") as f:
                out[n] = f.read()
        return out

    def test_a_close_during_an_import_waits_and_keeps_the_imported_version(self):
        noted, held = self.folder("noted"), self.folder("held")
        editor = self.start(THREE_GROUPS, locate=True, REVIDEVED_NOTE=noted)
        editor.click_value("outbound")
        editor.replace_text("0401")  # the window's own version, still open in the sheet's editor
        edited = file(record(1, 1, False, b"0401", (b"11", b"12")), record(2, 4, True, b"0309999"),
                      record(3, 2, False, b"", (b"77",)))
        importing = self.import_(9, "9999", REVIDEVED_HOLD=held)
        wait_for(lambda: os.path.isdir(os.path.join(held, "held")), 30, "the import at its rename")
        editor.request_close()
        wait_for(lambda: editor.process.poll() is not None or os.path.isdir(os.path.join(noted, "waiting")),
                 30, "the close to finish or to wait")
        os.mkdir(os.path.join(held, "go"))
        out, err = importing.communicate(timeout=60)
        self.assertEqual(importing.returncode, 0, err)
        # The close that kept the import's version stays open, its bar saying where; the next ends,
        # and keeps nothing more.
        wait_for(lambda: "their version is kept as '%s.bak'" % self.conf in editor.stderr(), 30, "the backup")
        editor.still("the bar that names it")
        self.assertIsNone(editor.process.poll(), editor.stderr())
        self.assertEqual(editor.close(30), 0, editor.stderr())
        self.assertEqual(self.versions(), {"ostrelfsp.conf": edited, "ostrelfsp.conf.bak": version(9, "9999")})

    def test_a_damaged_original_survives_an_import_and_the_close_after_it(self):
        """The editor opens a damaged file; an import keeps the original and writes its own; the
        close finds the import's version and keeps it too, under the next name."""
        damaged = THREE_GROUPS + b"\x01"
        editor = self.start(damaged)
        wait_for(lambda: "damaged" in editor.stderr(), 10, "the warning about the damage")
        self.assertIn("its original content is kept beside it when it is next saved", editor.stderr())
        self.assertNotIn(".bak", editor.stderr())
        importing = self.import_(9, "9999")
        out, err = importing.communicate(timeout=60)
        self.assertEqual(importing.returncode, 0, err)
        self.assertIn("its original content is kept as '%s.bak'" % self.conf, err)
        editor.request_close()
        wait_for(lambda: "their version is kept as '%s.bak.1'" % self.conf in editor.stderr(), 30, "the backup")
        self.assertEqual(editor.close(30), 0, editor.stderr())
        self.assertEqual(self.versions(), {"ostrelfsp.conf": THREE_GROUPS, "ostrelfsp.conf.bak": damaged,
                                           "ostrelfsp.conf.bak.1": version(9, "9999")})
        self.assertIn("their version is kept as '%s.bak.1'" % self.conf, editor.stderr())

    def test_a_close_whose_folder_cannot_be_flushed_stays_open_and_knows_its_own_bytes(self):
        """The replaced file is the window's own: the next close, after another change, takes it
        for its own and keeps no backup of it."""
        editor = self.start(THREE_GROUPS, locate=True, REVIDEVED_FAIL="dirsync")
        not_durable = ("configuration file '%s' was replaced, but its folder could not be flushed to disk"
                       % self.conf)
        first, second, third = (record(1, 1, False, b"0401", (b"11", b"12")), record(2, 4, True, b"0309999"),
                                record(3, 2, False, b"", (b"77",)))

        def close_and_stay(expected):
            said = len(editor.stderr().splitlines())
            before = editor.screen()
            editor.request_close()
            wait_for(lambda: len(editor.stderr().splitlines()) > said, 30, "the close's line")
            editor.settle(before, "the window to say why it stays")
            self.assertEqual([not_durable in line for line in editor.stderr().splitlines()[said:]], [True],
                             editor.stderr())
            self.assertIsNone(editor.process.poll(), editor.stderr())
            self.assertEqual(self.versions(), {"ostrelfsp.conf": expected})

        editor.click_value("outbound")
        editor.replace_text("0401")
        before = editor.screen()
        editor.key("Return")
        editor.settle(before, "the value taken")
        close_and_stay(file(first, second, third))
        editor.locate()  # the bar has moved the buttons down
        editor.click_button("down")
        close_and_stay(file(second, first, third))
        self.assertNotIn("someone else", editor.stderr())
        # With nothing changed since, the next close gives up after its save says why.
        self.assertEqual(editor.close(30), 1, editor.stderr())
        self.assertEqual(list(self.versions()), ["ostrelfsp.conf"])

if __name__ == "__main__":
    unittest.main()
