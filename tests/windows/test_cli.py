"""revideved-cli.exe under Wine: a file's every byte back from export and import on code pages 1252
and 932, the default file in the Windows directory, the exit statuses and messages of Windows'
failures, and the Linux suite's classes that apply to Windows too (the document's encodings, names
given twice or that would act on a console, numbers beyond any, more problems than a screen holds)."""
import importlib.util
import json
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import unittest

from testkit import wine
from testkit.wine import BUILD, CONF, ODD_BYTES, PREFIX

from testkit import conffile

CLI = os.path.join(BUILD, "revideved-cli.exe")
DEFAULT = r"C:\windows\ostrelfsp.conf"

# The Linux suite, run through Wine: the classes that need nothing of Linux's own.
os.environ.setdefault("REVIDEVED_CLI_BIN", CLI)
os.environ.setdefault("REVIDEVED_CLI_WINE", wine.WINE_RUN)
_spec = importlib.util.spec_from_file_location(
    "cli_suite", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli", "test_cli.py"))
_suite = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_suite)
Encodings = _suite.Encodings
NamesGivenTwice = _suite.NamesGivenTwice
NamesThatWouldActOnATerminal = _suite.NamesThatWouldActOnATerminal
NumbersBeyondAnyThatCanBeRead = _suite.NumbersBeyondAnyThatCanBeRead
MoreProblemsThanAScreenHolds = _suite.MoreProblemsThanAScreenHolds

# Two bytes that code page 932 reads as one character and 1252 as two.
KANA = conffile.file(conffile.record(1, 1, False, b"\x82\xA0"))


def run(*args, data=None, stdin=None, **env):
    """The program to its end, with no display: it has no window."""
    environ = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    environ.update(WINEPREFIX=PREFIX, REVIDEVED_WINEPREFIX=PREFIX, **env)
    given = {"input": data} if stdin is None else {"stdin": stdin}
    return _suite.run_wine([CLI, *args], env=environ, timeout=120, **given)


class WindowsCli(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.locpath = wine.locales()

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="revideved-cli-wine-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        for path in (CONF, CONF + ".bak"):
            if os.path.exists(path):
                os.remove(path)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, path, data):
        with open(path, "wb") as f:
            f.write(data)
        return path

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def test_every_byte_comes_back_from_export_and_import_on_1252_and_932(self):
        for code_page, escaped in ((1252, '"\\u201a\\u00a0"'), (932, '"\\u3042"')):
            with self.subTest(code_page):
                env = {"LANG": wine.LOCALES[code_page] + ".UTF-8", "LOCPATH": self.locpath}
                # The code page is the one the locale gives: the same two bytes are other characters.
                self.write(CONF, KANA)
                r = run("export", **env)
                self.assertEqual(r.returncode, 0, (r.stdout, r.stderr))
                self.assertIn('"outbound": ' + escaped, r.stdout.decode())

                self.write(CONF, ODD_BYTES)
                exported = run("export", **env)
                self.assertEqual(exported.returncode, 0, (exported.stdout, exported.stderr))
                self.assertTrue(exported.stdout.isascii(), exported.stdout)
                self.assertEqual(run("show", **env).returncode, 0)
                # As a file in UTF-8, and as Windows PowerShell 5.1 hands it on: UTF-16LE with a
                # byte order mark, with Windows' line ends.
                doc = self.write(self.path("fax.json"), exported.stdout)
                target = self.path("copy.conf")
                r = run("import", wine.windows_path(doc), "--file", wine.windows_path(target), **env)
                self.assertEqual(r.returncode, 0, (r.stdout, r.stderr))
                self.assertEqual(self.read(target).hex(" "), ODD_BYTES.hex(" "))
                os.remove(target)
                powershell = b"\xff\xfe" + exported.stdout.decode().replace("\n", "\r\n").encode("utf-16-le")
                r = run("import", "-", data=powershell, **env)
                self.assertEqual(r.returncode, 0, (r.stdout, r.stderr))
                self.assertEqual(self.read(CONF).hex(" "), ODD_BYTES.hex(" "))
                self.assertEqual(r.stdout.decode(), DEFAULT + ": replaced with 2 line groups\n")

    def test_a_numbers_limit_is_255_bytes_of_the_code_page_and_said_so(self):
        kana = "\u3042"  # 82 A0 on code page 932
        cases = [
            (932, kana * 127 + "1", None),
            (932, kana * 128, "/groups/0/outbound: takes 256 bytes in the file's code page; the file holds at most 255"),
            (932, kana * 300, "/groups/0/outbound: is 300 characters long, at least as many bytes in the file's code "
                              "page; the file holds at most 255"),
            (1252, "\u00e4" * 300, "/groups/0/outbound: is 300 characters long; the file holds at most 255"),
        ]
        for code_page, number, said in cases:
            with self.subTest(code_page=code_page, length=len(number)):
                env = {"LANG": wine.LOCALES[code_page] + ".UTF-8", "LOCPATH": self.locpath}
                doc = self.write(self.path("in.json"), json.dumps(
                    {"format": "revideved", "version": 1,
                     "groups": [{"ctrl": 1, "lines": 1, "clip": False, "outbound": number, "inbound": []}]}).encode())
                target = self.path("out.conf")
                r = run("import", wine.windows_path(doc), "--file", wine.windows_path(target), **env)
                if said is None:
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertIn(b"\xff" + b"\x82\xa0" * 127 + b"1", self.read(target))
                    os.remove(target)
                else:
                    self.assertEqual(r.returncode, 4, r.stderr)
                    self.assertIn(said, r.stderr.decode())
                    self.assertFalse(os.path.exists(target))

    def test_statuses_and_messages_as_on_linux_with_windows_paths(self):
        doc = self.write(self.path("in.json"), json.dumps(
            {"format": "revideved", "version": 1,
             "groups": [{"ctrl": 1, "lines": 1, "clip": False, "outbound": "7", "inbound": []}]}).encode())
        os.mkdir(self.path("taken"))
        missing_folder = wine.windows_path(self.path("none")) + r"\ostrelfsp.conf"
        cases = [
            ("no command", (), 2, "", "revideved-cli: no command given; the commands are show, check, export and import"),
            ("an unknown command", ("bogus",), 2, "", "unknown command 'bogus'"),
            ("no file in the Windows directory", ("show",), 3, "",
             "there is no configuration file " + DEFAULT),
            ("a folder that is not there", ("import", wine.windows_path(doc), "--file", missing_folder), 3, "",
             "there is no folder " + wine.windows_path(self.path("none"))),
            ("a file's place taken by a folder",
             ("import", wine.windows_path(doc), "--file", wine.windows_path(self.path("taken"))), 3, "",
             "was not saved"),
            ("a folder for the file", ("show", "--file", wine.windows_path(self.path("taken"))), 3, "",
             wine.windows_path(self.path("taken")) + " is a folder, not a configuration file"),
            ("a document that is not JSON", ("import", wine.windows_path(self.write(self.path("bad.json"), b"{"))),
             4, "", "bad.json: line 1, column 2: syntax error"),
            ("an import into the Windows directory", ("import", wine.windows_path(doc)), 0,
             DEFAULT + ": replaced with 1 line group\n", ""),
            ("the file in the Windows directory", ("check",), 0,
             DEFAULT + ": 1 line group, all whole and within the editor's ranges\n", ""),
        ]
        for what, args, status, out, said in cases:
            with self.subTest(what):
                r = run(*args)
                self.assertEqual(r.returncode, status, r.stderr)
                if out:
                    self.assertEqual(r.stdout.decode(), out)
                self.assertIn(said, r.stderr.decode())
                if status == 3:
                    self.assertEqual(len(r.stderr.decode().splitlines()), 1, r.stderr)
        self.assertEqual(sorted(os.listdir(self.path("taken"))), [])
        self.assertEqual(run("--version").stdout.decode().split()[0], "revideved-cli")

    def test_output_to_a_full_disk_fails_with_its_reason(self):
        # The reason comes from the console's stream, which keeps its first failure's error.
        self.write(CONF, conffile.file(*[conffile.record(1, 1, False, b"0301234")] * 3000))
        environ = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        environ.update(WINEPREFIX=PREFIX, REVIDEVED_WINEPREFIX=PREFIX)
        for command in ("show", "export"):
            with self.subTest(command), open("/dev/full", "wb") as full, tempfile.TemporaryFile() as err:
                r = subprocess.run([wine.WINE_RUN, CLI, command], stdout=full, stderr=err, env=environ, timeout=120)
                err.seek(0)
                lines = err.read().decode().splitlines()
                self.assertEqual(r.returncode, 3, lines)
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("revideved-cli: the output could not be written: "), lines)
                self.assertGreater(len(lines[0]), len("revideved-cli: the output could not be written: "), lines)
                self.assertFalse(lines[0].endswith("."), lines)

    @unittest.skipUnless(shutil.which("script"), "script (util-linux) gives Wine a console")
    def test_an_interruption_during_a_save_waits_for_it_to_end(self):
        """Ctrl-C in the tool's console while it saves ends the process only once the save is done,
        which would otherwise leave its temporary file. Wine has a console, whose events it
        delivers, only on a terminal: script gives it one."""
        done = self.path("done")
        helper = os.path.join(BUILD, "tests", "windows", "config_tests.exe")
        command = " ".join(shlex.quote(a) for a in [
            wine.WINE_RUN, helper, "--gtest_also_run_disabled_tests",
            "--gtest_filter=Interrupting.DISABLED_ASaveInProgressEndsBeforeTheProcess"])
        environ = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        environ.update(WINEPREFIX=PREFIX, REVIDEVED_WINEPREFIX=PREFIX, REVIDEVED_SAVE_DONE=wine.windows_path(done))
        with tempfile.TemporaryFile() as out:
            subprocess.run(["script", "-qec", command, "/dev/null"], stdin=subprocess.DEVNULL, stdout=out,
                           stderr=subprocess.STDOUT, env=environ, timeout=120)
            out.seek(0)
            said = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", out.read().decode(errors="replace"))  # the terminal's
        self.assertTrue(os.path.exists(done), said)
        self.assertNotIn("Failure", said)
        self.assertNotIn("PASSED", said)  # ended by the interruption, not at the test's end

    def test_a_folder_as_standard_input_is_a_read_error(self):
        # Read through the handle, as the C library's standard input would end at the failure as
        # at the end, and pass for an empty document.
        self.write(CONF, KANA)
        folder = os.open(self.dir, os.O_RDONLY)
        self.addCleanup(os.close, folder)
        r = run("import", "-", stdin=folder)
        self.assertEqual(r.returncode, 3, r.stderr)
        lines = r.stderr.decode().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("revideved-cli: standard input could not be read: "), lines)
        self.assertTrue(lines[0].endswith("; nothing was changed"), lines)
        self.assertNotIn(".;", lines[0])
        self.assertEqual(self.read(CONF), KANA)


if __name__ == "__main__":
    unittest.main()
