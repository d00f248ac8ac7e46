"""revideved-cli as a user runs it: the built program, its exit status, and every line it says, on
files that are not what they seem, output that cannot be written, documents that are too large,
documents in other encodings, documents that give a name twice or hold names that would act on a
terminal, and documents and files with more wrong values than a screen holds. The Windows build runs the classes that apply to it under Wine
(REVIDEVED_CLI_WINE names the command that runs a Windows program)."""
import itertools
import json
import os
import re
import resource
import shutil
import stat
import struct
import subprocess
import tempfile
import threading
import time
import unittest

from testkit.harness import make_locales
from testkit.conffile import file, record

CLI = os.environ["REVIDEVED_CLI_BIN"]
WINE_RUN = os.environ.get("REVIDEVED_CLI_WINE")
SANITIZED = os.environ.get("REVIDEVED_SANITIZE") == "ON"
NOBODY = 65534

# One group by hand, as in the file: size_words 5, ctrl 1, lines 1, clip 0, out "7", no incoming.
ONE = bytes.fromhex("01000000 05000000 01000000 01000000 00000000 0137 0000".replace(" ", ""))


def environment(language=None):
    """The environment the tool runs in: English, as scripts read it, unless a test gives a language."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG", "LANGUAGE"))}
    env.update(dict(language, LOCPATH=locales()) if language else {"LC_ALL": "C"})
    return env


def locales():
    return make_locales(os.path.join(os.path.dirname(CLI), "locales"), {"de_DE.UTF-8": ("de_DE", "UTF-8")})


GERMAN = {"LANG": "de_DE.UTF-8"}


def group(ctrl=1, lines=1, clip=False, outbound="1", inbound=()):
    return {"ctrl": ctrl, "lines": lines, "clip": clip, "outbound": outbound, "inbound": list(inbound)}


def document(groups):
    return json.dumps({"format": "revideved", "version": 1, "groups": groups})


def run_wine(args, input=None, timeout=60, **kw):
    """A Windows program to its end under Wine, its output through files: a Wine server that the
    program starts keeps the pipes of its standard output open until it ends, seconds later."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        result = subprocess.run([WINE_RUN, *args], input=input, stdout=out, stderr=err, timeout=timeout, **kw)
        out.seek(0)
        err.seek(0)
        result.stdout, result.stderr = out.read(), err.read()
    return result


class CliTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="revideved-cli-")
        self.conf = os.path.join(self.dir, "ostrelfsp.conf")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())
        return self.path(name)

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def cli(self, *args, stdin=None, stdout=subprocess.PIPE, timeout=60, language=None, **kw):
        if WINE_RUN:
            # Wine takes its code page from the locale: the caller's, unless a test gives a language.
            if language:
                kw["env"] = dict(os.environ, **language)
            return run_wine([CLI, *args], stdin=stdin, timeout=timeout, **kw)
        return subprocess.run([CLI, *args], stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                              timeout=timeout, env=environment(language), **kw)

    def named(self, path):
        """A path as the program takes it: under Wine, on the drive that maps the whole file system."""
        return "Z:" + path.replace("/", "\\") if WINE_RUN else path

    def said(self, result):
        """What the program said on standard error, as lines."""
        return result.stderr.decode("utf-8", "replace").splitlines()

    def assertOneLine(self, result, *parts):
        lines = self.said(result)
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("revideved-cli: "), lines)
        for part in parts:
            self.assertIn(part, lines[0])

    def needs_root(self):
        if os.geteuid() != 0:
            self.skipTest("needs root, to make devices and give folders to another user")


class OutputThatCannotBeWritten(CliTest):
    def test_a_full_disk_fails_the_command(self):
        # A large file's output fails long before its end, where the small one's fails at it.
        for size, data in (("one group", ONE), ("5000 groups", file(*[record(1, 1, False, b"0301234")] * 5000))):
            with open(self.conf, "wb") as f:
                f.write(data)
            for command in ("show", "check", "export"):
                with self.subTest(command, size=size), open("/dev/full", "wb") as full:
                    r = self.cli(command, "--file", self.conf, stdout=full)
                    self.assertEqual(r.returncode, 3, r.stderr)
                    self.assertOneLine(r, "could not be written", "No space left on device")

    def test_an_import_whose_report_is_lost_is_done_all_the_same(self):
        # The file is replaced: a failure would send a script to do it again, or to restore the old one.
        with open(self.conf, "wb") as f:
            f.write(ONE)
        doc = self.write("in.json", document([group(ctrl=9)]))
        with open("/dev/full", "wb") as full:
            r = self.cli("import", doc, "--file", self.conf, stdout=full)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.said(r), ["revideved-cli: warning: the output could not be written: No space left on "
                                        "device; %s was replaced all the same" % self.conf])
        self.assertEqual(self.read(self.conf), file(record(9, 1, False, b"1")))


class FilesThatAreNotFiles(CliTest):
    def special(self, kind):
        if kind == "pipe":
            os.mkfifo(self.conf)
        else:
            self.needs_root()
            os.mknod(self.conf, 0o666 | stat.S_IFCHR, os.makedev(1, 3))  # a copy of /dev/null
        return os.lstat(self.conf)

    def test_a_device_or_a_pipe_is_neither_read_nor_replaced(self):
        doc = self.write("in.json", document([group()]))
        for kind, said in (("pipe", "is a named pipe"), ("device", "is a character device")):
            for args in (("show",), ("export",), ("import", doc)):
                with self.subTest(kind=kind, command=args[0]):
                    was = self.special(kind)
                    try:
                        r = self.cli(*args, "--file", self.conf, timeout=20)
                        self.assertEqual(r.returncode, 3, r.stderr)
                        self.assertOneLine(r, self.conf, said)
                        now = os.lstat(self.conf)
                        self.assertEqual((now.st_ino, now.st_mode, now.st_rdev),
                                         (was.st_ino, was.st_mode, was.st_rdev))
                        self.assertEqual(sorted(os.listdir(self.dir)), ["in.json", "ostrelfsp.conf"])
                    finally:
                        for name in os.listdir(self.dir):
                            if name != "in.json":
                                os.unlink(self.path(name))

    def test_a_link_someone_else_can_change_creates_and_replaces_nothing(self):
        # A folder of another user's, with a link to a new file in a folder only root may enter.
        self.needs_root()
        users, secret = self.path("users"), self.path("secret")
        os.mkdir(users)
        os.chown(users, NOBODY, NOBODY)
        os.mkdir(secret, 0o700)
        link = os.path.join(users, "ostrelfsp.conf")
        os.symlink(os.path.join(secret, "ostrelfsp.conf"), link)
        empty = self.write("empty.json", document([]))
        for args in (("import", empty), ("show",)):
            with self.subTest(args[0]):
                r = self.cli(*args, "--file", link)
                self.assertEqual(r.returncode, 3, r.stderr)
                self.assertOneLine(r, "the link '%s' is not followed" % link, "belongs to user 'nobody'")
                self.assertEqual(os.listdir(secret), [])
                self.assertTrue(os.path.islink(link))
        with self.subTest("in German"):
            r = self.cli("show", "--file", link, language=GERMAN)
            self.assertEqual(r.returncode, 3, r.stderr)
            self.assertOneLine(r, "dem Verweis \u201e%s\u201c wird nicht gefolgt, da der Ordner \u201e%s\u201c "
                                  "dem Benutzer \u201enobody\u201c geh\u00f6rt" % (link, users))


class DocumentsThatCannotBeRead(CliTest):
    def test_each_failure_is_one_line_with_its_reason(self):
        with open(self.conf, "wb") as f:
            f.write(ONE)
        os.mkdir(self.path("folder"))
        folder = os.open(self.path("folder"), os.O_RDONLY)
        self.addCleanup(os.close, folder)
        cases = [
            ("a folder", (self.path("folder"),), 3, ["cannot read", "Is a directory"]),
            ("standard input closed", ("-", subprocess.DEVNULL, lambda: os.close(0)), 3,
             ["revideved-cli: standard input could not be read: it is closed; nothing was changed"]),
            ("a folder as standard input", ("-", folder, None), 3,
             ["revideved-cli: standard input could not be read: Is a directory; nothing was changed"]),
            ("a file whose read fails", ("/proc/self/mem",), 3, ["cannot read", "Input/output error"]),
            ("no such document", (self.path("none.json"),), 3, ["cannot open", "No such file or directory"]),
            ("a number beyond any floating-point one, with its place as every other error has",
             (self.write("big.json", document([group(ctrl=0)]).replace('"ctrl": 0', '"ctrl": 1e400')),),
             4, ["big.json: line 1, column %d: number overflow parsing '1e400'"
                 % (document([group(ctrl=0)]).index('"ctrl": 0') + 9)]),
        ]
        for what, args, status, parts in cases:
            with self.subTest(what):
                stdin, before = None, None
                if args[0] == "-":
                    args, stdin, before = args[:1], args[1], args[2]
                r = self.cli("import", *args, "--file", self.conf, stdin=stdin, preexec_fn=before)
                self.assertEqual(r.returncode, status, r.stderr)
                text = "\n".join(self.said(r))
                for part in parts:
                    self.assertIn(part, text)
                if status == 3:
                    self.assertOneLine(r)
                self.assertEqual(self.read(self.conf), ONE)

    def test_groups_that_make_a_file_the_reader_refuses_are_refused(self):
        # 1,028 groups of 255 numbers of 255 characters: just over 64 MiB as a file.
        big = group(inbound=["7" * 255] * 255)
        doc = self.write("big.json", document([big] * 1028))
        with open(self.conf, "wb") as f:
            f.write(ONE)
        r = self.cli("import", doc, "--file", self.conf, timeout=300)
        self.assertEqual(r.returncode, 4, r.stderr)
        self.assertIn("its 1028 line groups make a file of 67128404 bytes, more than the 64 MiB",
                      r.stderr.decode())
        self.assertEqual(self.read(self.conf), ONE)
        self.assertEqual(sorted(os.listdir(self.dir)), ["big.json", "ostrelfsp.conf"])

    def feed_spaces(self, megabytes, preexec_fn=None):
        """Runs import on that many MiB of spaces from a pipe; returns its status and what it said."""
        p = subprocess.Popen([CLI, "import", "-", "--file", self.conf], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=preexec_fn,
                             env=environment())

        def feed():
            chunk = b" " * (1 << 20)
            try:
                for _ in range(megabytes):
                    p.stdin.write(chunk)
                p.stdin.close()
            except BrokenPipeError:
                pass

        feeder = threading.Thread(target=feed)
        feeder.start()
        err = p.stderr.read()
        p.wait(timeout=300)
        feeder.join()
        p.stdout.close()
        p.stderr.close()
        return p.returncode, err.decode().splitlines()

    def test_a_document_larger_than_any_export_is_not_read(self):
        # The document's own fault, as any other that makes no configuration.
        with open(self.conf, "wb") as f:
            f.write(ONE)
        status, lines = self.feed_spaces(769)
        self.assertEqual(status, 4, lines)
        self.assertEqual(lines, ["revideved-cli: standard input is larger than 768 MiB, more than the export "
                                 "of any configuration; nothing was changed"])
        self.assertEqual(self.read(self.conf), ONE)

    @unittest.skipIf(SANITIZED, "the sanitizers' runtime reserves more address space than the limit")
    def test_a_document_larger_than_memory_allows_is_said_not_aborted(self):
        with open(self.conf, "wb") as f:
            f.write(ONE)
        limit = 512 << 20

        def limited():
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

        status, lines = self.feed_spaces(1200, limited)
        self.assertEqual(len(lines), 1, lines)
        # Memory that runs out is the system's fault; a document larger than any export is its own.
        if "not enough memory" in lines[0]:
            self.assertEqual(status, 3, lines)
        else:
            self.assertIn("larger than", lines[0])
            self.assertEqual(status, 4, lines)
        self.assertEqual(self.read(self.conf), ONE)


class WhatADocumentCosts(CliTest):
    """The memory that a document takes before it is refused, or taken: bounded by what is kept of
    it, never the whole of a stream that cannot be a document, nor a file larger than any export,
    nor a level of nesting beyond what a configuration has. The tool runs with its address space
    bounded (RLIMIT_AS): where it needed more, it would say that memory ran out, with status 3."""

    # Far below what reading any of these documents whole took (1 GB and more). Not ru_maxrss: a
    # child started from this process counts the test's own memory in it, which exec keeps.
    BOUND = 128 << 20
    TOO_DEEP = "lists and objects are nested more than 64 deep here, where a configuration's are 4 deep"

    def setUp(self):
        super().setUp()
        if WINE_RUN:
            self.skipTest("the memory of a Windows program under Wine is Wine's")
        with open(self.conf, "wb") as f:
            f.write(ONE)

    def run_measured(self, document, feed=None):
        """import of `document` ("-" for standard input, fed from the iterable of bytes `feed` until
        the tool stops reading), in BOUND bytes of address space; its status and its lines on
        standard error."""
        def bounded():
            # The sanitizers' runtime reserves more address space than that for itself.
            if not SANITIZED:
                resource.setrlimit(resource.RLIMIT_AS, (self.BOUND, self.BOUND))

        p = subprocess.Popen([CLI, "import", document, "--file", self.conf],
                             stdin=subprocess.PIPE if feed is not None else subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=environment(),
                             preexec_fn=bounded)

        def write():
            try:
                for chunk in feed:
                    p.stdin.write(chunk)
                p.stdin.close()
            except BrokenPipeError:
                pass

        feeder = threading.Thread(target=write) if feed is not None else None
        if feeder:
            feeder.start()
        err = p.stderr.read()
        p.wait(timeout=300)
        if feeder:
            feeder.join()
        p.stderr.close()
        return p.returncode, err.decode("utf-8", "replace").splitlines()

    def sources(self, data):
        """The same bytes as a file and on a pipe: the document's name as said, and how to run it."""
        doc = self.write("in.json", data)
        return [("a file", doc, lambda: self.run_measured(doc)),
                ("a pipe", "standard input",
                 lambda: self.run_measured("-", (data[i:i + (1 << 20)] for i in range(0, len(data), 1 << 20))))]

    def test_nesting_deeper_than_a_configuration_is_refused_at_the_first_level_too_deep(self):
        # 20 MB of "[" took 1.2 GB; a list 64 deep is still read, and its value named where it stands.
        start = '{"format": "revideved", "version": 1,\n  "groups": ['
        cases = [
            ("20 MB of [", b"[" * 20_000_000, "line 1, column 65: " + self.TOO_DEEP),
            ("objects in a group", (start + '{"label": ' + '{"a": ' * 20_000_00).encode(),
             "line 2, column %d: %s" % (len('  "groups": [{"label": ') + 1 + 61 * len('{"a": '), self.TOO_DEEP)),
            ("after a number that the quick walk leaves to the library", (start + "1.5, " + "[" * 10_000_000).encode(),
             "line 2, column %d: %s" % (len('  "groups": [1.5, ') + 63, self.TOO_DEEP)),
            ("64 deep", (start + "[" * 62 + "]" * 62 + "]}").encode(), "/groups/0: must be an object"),
            ("brackets in a string", (start + '"' + "[" * 100 + '"]}').encode(), "/groups/0: must be an object"),
        ]
        for what, data, said in cases:
            for source, name, run in self.sources(data):
                with self.subTest(what, source=source):
                    status, lines = run()
                    self.assertEqual(status, 4, lines)
                    self.assertEqual(lines, ["%s: %s" % (name, said), "revideved-cli: %s was not changed" % self.conf])
                    self.assertEqual(self.read(self.conf), ONE)

    def test_a_stream_that_cannot_be_a_document_is_refused_at_its_first_bytes(self):
        # /dev/zero and 800 MiB of zeros on standard input were read to 768 MiB first, in 1.06 GB.
        def endless(byte, mib=800):
            return (byte * (1 << 20) for _ in range(mib))
        nul = ("it holds NUL bytes, as UTF-16 or UTF-32 without a byte order mark does; import takes UTF-8, "
               "with or without a byte order mark, or UTF-16 (LE or BE) with one; %s was not changed" % self.conf)
        cases = [
            ("/dev/zero", lambda: self.run_measured("/dev/zero"), ["revideved-cli: /dev/zero: " + nul]),
            ("zeros on standard input", lambda: self.run_measured("-", endless(b"\0")),
             ["revideved-cli: standard input: " + nul]),
            ("text on standard input", lambda: self.run_measured("-", endless(b"y\n")),
             ["standard input: line 1, column 1: syntax error while parsing value - invalid literal; last read: 'y'",
              "revideved-cli: %s was not changed" % self.conf]),
            ("UTF-16 zeros on standard input", lambda: self.run_measured("-", itertools.chain([b"\xfe\xff"], endless(b"\0"))),
             # The library takes a NUL for the end, as from a file.
             ["standard input: line 1, column 1: syntax error while parsing value - unexpected end of input; "
              "expected '[', '{', or a literal", "revideved-cli: %s was not changed" % self.conf]),
        ]
        for what, run, said in cases:
            with self.subTest(what):
                status, lines = run()
                self.assertEqual(status, 4, lines)
                self.assertEqual(lines, said)
                self.assertEqual(self.read(self.conf), ONE)

    def test_a_file_larger_than_any_export_is_refused_before_it_is_read(self):
        # Sparse files, which take no room on the disk: their size says it, in UTF-16 twice as large.
        cases = [("UTF-8", b"", 768), ("UTF-8 with a byte order mark", b"\xef\xbb\xbf", 768),
                 ("UTF-16LE", b"\xff\xfe", 1536), ("UTF-16BE", b"\xfe\xff", 1536)]
        for what, start, mib in cases:
            with self.subTest(what):
                doc = self.write("in.json", start)
                os.truncate(doc, (mib << 20) + 1)
                status, lines = self.run_measured(doc)
                self.assertEqual(status, 4, lines)
                self.assertEqual(lines, ["revideved-cli: %s is larger than %d MiB, more than the export of any "
                                         "configuration; nothing was changed" % (doc, mib)])
                self.assertEqual(self.read(self.conf), ONE)

    def test_a_document_on_a_pipe_is_taken_as_from_a_file(self):
        # Larger than the chunks it is read in, each encoding's characters and escapes across their ends.
        groups = [group(ctrl=1 + i % 32, lines=1 + i % 30, clip=i % 2 == 0, outbound="0301\u00e4%d" % i,
                        inbound=["\u00fc\\\"%d" % i, ""] * (i % 4)) for i in range(3000)]
        groups[7]["label"] = "\U0001f600 \u20ac"
        text = json.dumps({"format": "revideved", "version": 1, "groups": groups}, indent=4)
        wide = json.dumps({"format": "revideved", "version": 1, "groups": groups}, indent=4, ensure_ascii=False)
        for what, data in (("UTF-8", text.encode()), ("UTF-8 with a byte order mark", b"\xef\xbb\xbf" + wide.encode()),
                           ("UTF-16LE", b"\xff\xfe" + wide.encode("utf-16-le")),
                           ("UTF-16BE", b"\xfe\xff" + wide.encode("utf-16-be"))):
            stored = []
            for source, name, run in self.sources(data):
                with self.subTest(what, source=source):
                    with open(self.conf, "wb") as f:
                        f.write(ONE)
                    status, lines = run()
                    self.assertEqual(status, 0, lines)
                    self.assertEqual(lines, [])
                    stored.append(self.read(self.conf))
            self.assertEqual(stored, [file(*[record(g["ctrl"], g["lines"], g["clip"], g["outbound"].encode("latin-1"),
                                                    [n.encode("latin-1") for n in g["inbound"]]) for g in groups])] * 2)


class WhatIsThereBeforeTheDocument(CliTest):
    def test_a_version_written_while_the_document_comes_is_kept(self):
        said = {
            None: "revideved-cli: warning: configuration file '{0}' was written by someone else since it "
                  "was read; their version is kept as '{0}.bak'",
            "de": "revideved-cli: Warnung: die Konfigurationsdatei \u201e{0}\u201c wurde seit dem Lesen von "
                  "jemand anderem geschrieben; deren Fassung wird als \u201e{0}.bak\u201c aufbewahrt",
        }
        for language in (None, "de"):
            with self.subTest(language=language):
                err = self.import_while_someone_writes(GERMAN if language else None)
                self.assertEqual(err.decode().splitlines(), [said[language].format(self.conf)])

    def import_while_someone_writes(self, language):
        with open(self.conf, "wb") as f:
            f.write(ONE)
        theirs = ONE.replace(b"\x017", b"\x018")
        p = subprocess.Popen([CLI, "import", "-", "--file", self.conf], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment(language))
        # Until the program waits for its document (a read on standard input), it may not have
        # looked at the file yet.
        syscall = "/proc/%d/syscall" % p.pid
        deadline = time.monotonic() + 30
        while not self.read(syscall).startswith(b"0 0x0 "):
            self.assertLess(time.monotonic(), deadline, "the program never waited for its document")
            time.sleep(0.02)
        other = self.write("other.conf", theirs)
        os.rename(other, self.conf)
        out, err = p.communicate(document([group(ctrl=9)]).encode(), timeout=60)
        self.assertEqual(p.returncode, 0, err)
        self.assertEqual(self.read(self.conf + ".bak"), theirs)
        return err


class Languages(CliTest):
    def test_the_shared_messages_follow_the_system_language(self):
        """What the library says comes in the editor's language; the tool's own words stay English."""
        os.mkfifo(self.path("pipe"))
        os.mkdir(self.path("taken"))
        doc = self.write("in.json", document([group()]))
        cases = [
            (("show", "--file", self.path("pipe")),
             # The path once: the reason says "it" for the file the line has named.
             "revideved-cli: {0} cannot be read: it is a named pipe; only a regular file is read or replaced",
             "revideved-cli: {0} kann nicht gelesen werden: sie ist eine benannte Pipe; nur eine "
             "gew\u00f6hnliche Datei wird gelesen oder ersetzt"),
            (("import", doc, "--file", self.path("taken")),
             "revideved-cli: configuration file '{0}' was not saved: can't replace it (error 21: ",
             "revideved-cli: die Konfigurationsdatei \u201e{0}\u201c wurde nicht gespeichert: sie kann nicht "
             "ersetzt werden (Fehler 21: "),
            (("show", "--file", self.path("none")),
             "revideved-cli: there is no configuration file {0}", "revideved-cli: there is no configuration file {0}"),
        ]
        for args, english, german in cases:
            path = args[-1]
            for language, expected in ((None, english), (GERMAN, german)):
                with self.subTest(args[0], path=os.path.basename(path), language=language):
                    r = self.cli(*args, language=language)
                    self.assertEqual(r.returncode, 3, r.stderr)
                    self.assertOneLine(r)
                    self.assertTrue(self.said(r)[0].startswith(expected.format(path)), self.said(r))


class Encodings(CliTest):
    """What Windows PowerShell 5.1's `>` writes (UTF-16LE with a byte order mark), and what editors
    and tools write: the first kinds are taken, the rest refused in one line with status 4."""

    def test_each_encoding_is_taken_or_refused_in_one_line(self):
        text = json.dumps({"format": "revideved", "version": 1,
                           "groups": [group(outbound="\u00e4", inbound=["\u00f61"])]}, ensure_ascii=False)
        stored = bytes.fromhex("01000000 06000000 01000000 01000000 00000000 01e4 0102f631 0000"
                               .replace(" ", ""))
        cases = [
            ("UTF-8", text.encode(), None),
            ("UTF-8 with a byte order mark", b"\xef\xbb\xbf" + text.encode(), None),
            ("UTF-16LE with a byte order mark", b"\xff\xfe" + text.encode("utf-16-le"), None),
            ("UTF-16BE with a byte order mark", b"\xfe\xff" + text.encode("utf-16-be"), None),
            ("Latin-1", text.encode("latin-1"), "byte %d is not UTF-8" % text.encode("latin-1").index(b"\xe4")),
            ("UTF-16LE without a byte order mark", text.encode("utf-16-le"), "NUL bytes"),
            ("UTF-32", text.encode("utf-32"), "UTF-32's"),
            ("UTF-32BE without a byte order mark", text.encode("utf-32-be"), "NUL bytes"),
        ]
        for what, data, refused in cases:
            for source in ("file", "standard input"):
                with self.subTest(what, source=source):
                    with open(self.conf, "wb") as f:
                        f.write(ONE)
                    doc = self.write("in.json", data)
                    name = self.named(doc) if source == "file" else "-"
                    r = self.cli("import", name, "--file", self.named(self.conf),
                                 input=data if source != "file" else None)
                    if refused is None:
                        self.assertEqual(r.returncode, 0, r.stderr)
                        self.assertEqual(self.read(self.conf), stored)
                        continue
                    self.assertEqual(r.returncode, 4, r.stderr)
                    self.assertOneLine(r, (self.named(doc) if source == "file" else source) + ": ", refused,
                                       "import takes UTF-8, with or without a byte order mark, or UTF-16 "
                                       "(LE or BE) with one", self.named(self.conf) + " was not changed")
                    self.assertEqual(self.read(self.conf), ONE)


class Messages(CliTest):
    def test_each_is_one_true_line(self):
        damaged = self.write("damaged.conf", b"\x02\x00\x00\x00")
        os.mkdir(self.path("taken"))
        doc = self.write("in.json", document([group()]))
        conf = self.write("ostrelfsp.conf", ONE)
        other = self.path("other.conf")
        help = " (revideved-cli --help)"
        cases = [
            ("no arguments", (), 2, ["no command given; the commands are show, check, export and import" + help]),
            ("an unknown command", ("bogus",), 2, ["unknown command 'bogus'"]),
            ("an unknown command after an option", ("--file", conf, "bogus"), 2, ["unknown command 'bogus'"]),
            ("an unknown command that would act on the terminal", ("\x1b[2J",), 2, ["unknown command '\\u001b[2J'"]),
            ("an unknown option", ("show", "--bogus", "--file", conf), 2, ["--bogus" + help]),
            ("an unknown option before the command", ("--bogus", "show", "--file", conf), 2, ["--bogus" + help]),
            ("an argument show does not take", ("show", "extra", "--file", conf), 2, ["not expected here: extra" + help]),
            ("arguments show does not take, in their order", ("show", "a", "b", "c", "--file", conf), 2,
             ["not expected here: a b c" + help]),
            ("a second document", ("import", doc, doc, "--file", conf), 2, ["not expected here: " + doc + help]),
            ("--file without its value", ("show", "--file"), 2, ["--file needs a value" + help]),
            ("-f without its value", ("show", "-f"), 2, ["--file needs a value" + help]),
            ("--file twice", ("show", "--file", conf, "--file", other), 2, ["--file is given more than once" + help]),
            ("--file before and after the command", ("--file", conf, "show", "-f", other), 2,
             ["--file is given more than once" + help]),
            ("import without a document", ("import", "--file", conf), 2,
             ["import needs a document: a JSON file, or - for standard input" + help]),
            ("an empty file name", ("show", "--file", ""), 2, ["--file: must not be empty" + help]),
            ("an empty file name after =", ("--file=", "show"), 2, ["--file: must not be empty" + help]),
            ("an empty document name", ("import", "", "--file", conf), 2, ["JSON-FILE: must not be empty" + help]),
            ("--keep-out-of-range for another command", ("--keep-out-of-range", "show", "--file", conf), 2,
             ["--keep-out-of-range is an option of import only" + help]),
            ("--dry-run for another command", ("--dry-run", "check", "--file", conf), 2,
             ["--dry-run is an option of import only" + help]),
            ("a folder for the file", ("show", "--file", self.path("taken")), 3,
             ["%s is a folder, not a configuration file" % self.path("taken")]),
            ("a folder for the file, exported", ("export", "--file", self.path("taken")), 3,
             ["%s is a folder, not a configuration file" % self.path("taken")]),
            ("a folder for the file, in a dry run", ("import", "--dry-run", doc, "--file", self.path("taken")), 3,
             ["%s is a folder, not a configuration file; an import cannot replace it" % self.path("taken")]),
            ("no file", ("check", "--file", other), 3, ["there is no configuration file " + other]),
            ("a folder that is not there",
             ("import", doc, "--file", self.path("none/ostrelfsp.conf")), 3,
             ["there is no folder " + self.path("none")]),
            ("a path taken by a folder", ("import", doc, "--file", self.path("taken")), 3,
             ["'%s' was not saved" % self.path("taken"), "Is a directory"]),
        ]
        for what, args, status, parts in cases:
            with self.subTest(what):
                r = self.cli(*args)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertOneLine(r, *parts)
                self.assertEqual(r.stdout, b"")
                self.assertNotIn("run the command as root", r.stderr.decode())
                self.assertEqual(self.read(conf), ONE)

        # What was asked for goes to standard output.
        for args, said in [(("--help",), "Usage: revideved-cli [OPTIONS] SUBCOMMAND"),
                           (("show", "--help"), "Usage: revideved-cli show [OPTIONS]"),
                           (("--file", conf, "import", "--help"), "Usage: revideved-cli import [OPTIONS] JSON-FILE"),
                           (("--version",), "revideved-cli 1.")]:
            with self.subTest(" ".join(args)):
                r = self.cli(*args)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stderr, b"")
                self.assertIn(said, r.stdout.decode())

        with self.subTest("an import over a damaged file"):
            r = self.cli("import", doc, "--file", damaged)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout.decode(), damaged + ": replaced with 1 line group\n")
            self.assertOneLine(r, "warning:", "damaged", damaged + ".bak")
            self.assertEqual(self.read(damaged + ".bak"), b"\x02\x00\x00\x00")


class OptionsAnywhere(CliTest):
    def test_options_come_before_the_command_as_after_it(self):
        table = ["Row           Controller  Lines  CLIP  Outgoing  Incoming",
                 "Ostrel Fax 0           1      1  no    7"]
        conf = self.write("ostrelfsp.conf", ONE)
        out_of_range = self.write("in.json", document([group(ctrl=40)]))
        replaced = [conf + ": replaced with 1 line group"]
        dry = ['Ostrel Fax 0: changed: ctrl 1 -> 40, outbound "7" -> "1"',
               conf + ": an import would write 1 line group: 1 changed, 0 added, 0 removed, 0 moved"]
        cases = [
            ("--file after", ("show", "--file", conf), table),
            ("--file before", ("--file", conf, "show"), table),
            ("-f after", ("show", "-f", conf), table),
            ("-f before", ("-f", conf, "show"), table),
            ("--file= before", ("--file=" + conf, "show"), table),
            ("import's option after", ("import", "--keep-out-of-range", out_of_range, "-f", conf), replaced),
            ("import's option before", ("--keep-out-of-range", "-f", conf, "import", out_of_range), replaced),
            ("a dry run, its options after", ("import", "--dry-run", "--keep-out-of-range", out_of_range, "-f", conf), dry),
            ("a dry run, its options before", ("--dry-run", "--keep-out-of-range", "-f", conf, "import", out_of_range), dry),
        ]
        for what, args, out in cases:
            with self.subTest(what):
                with open(conf, "wb") as f:
                    f.write(ONE)
                r = self.cli(*args)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stderr, b"")
                self.assertEqual(r.stdout.decode().splitlines(), out)


class WhatShowShows(CliTest):
    def test_numbers_that_differ_look_different(self):
        cases = [
            # what, the outgoing number, the incoming ones, how show writes them
            ("one number with a comma", b"1", (b"11, 12",), "1         \"11, 12\""),
            ("two numbers", b"1", (b"11", b"12"), "1         \"11\" \"12\""),
            ("an empty number", b"1", (b"",), "1         \"\""),
            ("two empty numbers", b"1", (b"", b""), "1         \"\" \"\""),
            ("no numbers", b"1", (), "1"),
            ("a quote and a backslash", b"1", (b'a"b', b"1\\2"), '1         "a\\"b" "1\\\\2"'),
            ("a no-break space and a soft hyphen", b"0\xad30", (b"11\xa012",), "0\\u00ad30  \"11\\u00a012\""),
            ("a no-break space and a space", b"1", (b"11\xa012", b"11 12"), '1         "11\\u00a012" "11 12"'),
            ("control characters", b"\x1b[2J", (b"\x07",), "\\u001b[2J  \"\\u0007\""),
        ]
        for what, outbound, inbound, shown in cases:
            with self.subTest(what):
                with open(self.conf, "wb") as f:
                    f.write(file(record(1, 1, False, outbound, inbound)))
                r = self.cli("show", "--file", self.conf)
                self.assertEqual(r.returncode, 0, r.stderr)
                lines = r.stdout.decode().splitlines()
                self.assertEqual(len(lines), 2, lines)
                self.assertEqual(lines[1][lines[0].index("Outgoing"):], shown)

    def test_a_damaged_file_says_how_many_groups_were_read(self):
        good = record(1, 1, False, b"7")
        cases = [
            ("none", file(good)[:6], "from byte 4 on: the 0 line groups before it were read, nothing after it"),
            ("one", file(good, good)[:30], "from byte 24 on: the 1 line group before it was read, nothing after it"),
            ("two", file(good, good, good)[:50], "from byte 44 on: the 2 line groups before it were read, nothing after it"),
        ]
        for what, data, said in cases:
            for command in ("show", "export"):
                with self.subTest(what, command=command):
                    with open(self.conf, "wb") as f:
                        f.write(data)
                    r = self.cli(command, "--file", self.conf)
                    self.assertEqual(r.returncode, 1, r.stderr)
                    self.assertOneLine(r, "revideved-cli: %s is damaged %s" % (self.conf, said))


class ImportCase(CliTest):
    """An import that must be refused: its status, that nothing was written, and its lines."""

    def refused(self, text):
        with open(self.conf, "wb") as f:
            f.write(ONE)
        doc = self.write("in.json", text)
        r = self.cli("import", self.named(doc), "--file", self.named(self.conf))
        self.assertEqual(r.returncode, 4, r.stderr)
        self.assertEqual(r.stdout, b"")
        self.assertEqual(self.read(self.conf), ONE)
        self.assertEqual(sorted(os.listdir(self.dir)), ["in.json", "ostrelfsp.conf"])
        lines = self.said(r)
        self.assertEqual(lines[-1], "revideved-cli: %s was not changed" % self.named(self.conf), lines)
        return self.named(doc) + ": ", lines


class Raw(str):
    """JSON text, written as it is."""


def obj(*pairs, ascii=False):
    """An object from its names and values in their order, so that a name can be given twice."""
    def write(v):
        return v if isinstance(v, Raw) else json.dumps(v, ensure_ascii=ascii)
    return Raw("{" + ", ".join(write(k) + ": " + write(v) for k, v in pairs) + "}")


HEAD = [("format", "revideved"), ("version", 1)]
GOOD = list(group().items())


def in_group(*pairs):
    """A document of one group of these names and values."""
    return obj(*HEAD, ("groups", Raw("[" + obj(*pairs) + "]")))


class NamesGivenTwice(ImportCase):
    def test_a_name_given_twice_is_named_and_nothing_is_written(self):
        cases = [
            ("in a group, the wrong value first", in_group(("ctrl", 40), *GOOD),
             '/groups/0/ctrl: the name "ctrl" is given twice'),
            ("in a group, the wrong value last", in_group(*GOOD, ("ctrl", 40)),
             '/groups/0/ctrl: the name "ctrl" is given twice'),
            ("a name written two ways", in_group(*GOOD, (Raw('"l\\u0069nes"'), 2)),
             '/groups/0/lines: the name "lines" is given twice'),
            ("a quote in it", in_group(*GOOD, ('q"', 1), ('q"', 1)), '/groups/0/q": the name "q\\"" is given twice'),
            ("format", obj(*HEAD, ("groups", []), ("format", "revideved")),
             '/format: the name "format" is given twice'),
            ("groups, the second one empty", obj(*HEAD, ("groups", [group()]), ("groups", [])),
             '/groups: the name "groups" is given twice'),
            ("among many names", obj(*HEAD, ("groups", []), *[("k%d" % i, 0) for i in range(40)], ("k3", 0)),
             '/k3: the name "k3" is given twice'),
        ]
        for what, doc, said in cases:
            with self.subTest(what):
                name, lines = self.refused(doc)
                self.assertIn(name + said, lines)


class NamesThatWouldActOnATerminal(ImportCase):
    # Each would set the title and clear the screen, forge a line, or reorder or hide what follows.
    CASES = [
        ("an escape sequence", "\x1b]0;owned\x07\x1b[2J", "\\u001b]0;owned\\u0007\\u001b[2J"),
        ("a line break and a forged line", "x\nrevideved-cli: tgt.conf: replaced with 0 line groups",
         "x\\u000arevideved-cli: tgt.conf: replaced with 0 line groups"),
        ("a carriage return", "x\rrevideved-cli: done", "x\\u000drevideved-cli: done"),
        ("C1's escape", "\x9b2J", "\\u009b2J"),
        ("right-to-left override", "\u202e1234", "\\u202e1234"),
        ("isolates and marks", "\u2066a\u2069\u200e\u200f\u061c", "\\u2066a\\u2069\\u200e\\u200f\\u061c"),
        ("zero-width characters", "a\u200b\u200c\u200d\u2060\ufeffb", "a\\u200b\\u200c\\u200d\\u2060\\ufeffb"),
        ("line and paragraph separators", "a\u2028b\u2029", "a\\u2028b\\u2029"),
        ("a backslash", "a\\u0007", "a\\\\u0007"),
        ("a lone surrogate, as an export writes a raw byte", "\udce4", "\\udce4"),
        ("letters of other scripts stay", "\u00e4\u05d0\u0416", "\u00e4\u05d0\u0416"),
    ]

    def test_a_name_is_escaped_wherever_a_message_repeats_it(self):
        for what, raw, shown in self.CASES:
            # Written as UTF-8 where JSON lets it be, so that the reader sees the characters themselves.
            ascii = any(0xD800 <= ord(c) <= 0xDFFF for c in raw)
            places = [
                ("unknown at the top", obj(*HEAD, ("groups", []), (raw, 1), ascii=ascii),
                 ["/%s: is not a field of a configuration" % shown]),
                ("unknown in a group", in_group(*GOOD, (Raw(json.dumps(raw, ensure_ascii=ascii)), 1)),
                 ["/groups/0/%s: is not a field of a line group" % shown]),
                ("given twice", obj(*HEAD, ("groups", []), (raw, 1), (raw, 2), ascii=ascii),
                 ["/%s: is not a field of a configuration" % shown, '/%s: the name "%s" is given twice' % (shown, shown)]),
            ]
            for where, doc, said in places:
                with self.subTest(what, where=where):
                    name, lines = self.refused(doc)
                    self.assertEqual(lines[:-1], [name + line for line in said])
                    for c in "".join(lines):
                        self.assertFalse(ord(c) < 0x20 or 0x7F <= ord(c) < 0xA0 or 0x200B <= ord(c) <= 0x200F or
                                         0x2028 <= ord(c) <= 0x202E or 0x2060 <= ord(c) <= 0x2069 or
                                         c in "\u061c\ufeff", (hex(ord(c)), lines))

    def test_what_the_parser_last_read_is_escaped(self):
        for what, doc, said in [
            ("a string left open", '{"a": "abc\u202e', "last read: '\"abc\\u202e'"),
            ("a literal cut by a character", '{"a": tru\u202e}', "last read: '\"a\": tru\\udce2'"),
        ]:
            with self.subTest(what):
                name, lines = self.refused(doc)
                self.assertEqual(len(lines), 2, lines)
                self.assertTrue(lines[0].startswith(name + "line 1, column "), lines)
                self.assertTrue(lines[0].endswith(said), lines)

    def test_pointers_escape_tilde_and_slash(self):
        cases = [
            ("a/b", obj(*HEAD, ("groups", []), ("a/b", 1)), ["/a~1b: is not a field of a configuration"]),
            ("c~d", obj(*HEAD, ("groups", []), ("c~d", 1)), ["/c~0d: is not a field of a configuration"]),
            ("~1", obj(*HEAD, ("groups", []), ("~1", 1)), ["/~01: is not a field of a configuration"]),
            ("an empty name", obj(*HEAD, ("groups", []), ("", 1)), ["/: is not a field of a configuration"]),
            ("in a group, given twice", in_group(*GOOD, ("x/y~", 1), ("x/y~", 2)),
             ["/groups/0/x~1y~0: is not a field of a line group", '/groups/0/x~1y~0: the name "x/y~" is given twice']),
        ]
        for what, doc, said in cases:
            with self.subTest(what):
                name, lines = self.refused(doc)
                self.assertEqual(lines[:-1], [name + line for line in said])


class NumbersBeyondAnyThatCanBeRead(ImportCase):
    def test_a_number_beyond_any_floating_point_one_has_its_line_and_column(self):
        pretty = json.dumps(dict(HEAD + [("groups", [group(ctrl=123456)])]), indent=2)
        cases = [
            ("in a group, on its sixth line", pretty.replace("123456", "1e400"), "1e400", 6),
            ("negative", pretty.replace("123456", "-1e400"), "-1e400", 6),
            ("after lone surrogates, which the reader marks", '{"a": "\\udce4\\udcff", "b": [1e400]}', "1e400", 1),
            ("one line of it", '[1, 2.5e-3, 1E+999]', "1E+999", 1),
        ]
        for what, doc, number, line in cases:
            with self.subTest(what):
                at = doc.index(number)
                column = at - (doc.rfind("\n", 0, at) + 1) + 1
                name, lines = self.refused(doc)
                self.assertEqual(lines[:-1], [name + "line %d, column %d: number overflow parsing '%s'"
                                              % (line, column, number)])


class MoreProblemsThanAScreenHolds(ImportCase):
    def test_import_names_the_first_hundred_and_counts_the_rest(self):
        wrong = {"ctrl": 40, "lines": 0, "clip": 1, "outbound": 5, "inbound": [1]}
        five = ["ctrl: 40 is outside 1-32 (--keep-out-of-range takes it as it is)",
                "lines: 0 is outside 1-30 (--keep-out-of-range takes it as it is)", "clip: must be true or false",
                "outbound: must be a string", "inbound/0: must be a string"]
        cases = [
            ("200,000 zeros", "0", 200000, ["/groups/%d: must be an object" % i for i in range(100)],
             "... and 199900 more errors"),
            ("101 zeros", "0", 101, ["/groups/%d: must be an object" % i for i in range(100)], "... and 1 more error"),
            ("100 zeros", "0", 100, ["/groups/%d: must be an object" % i for i in range(100)], None),
            ("1,000 groups of five wrong values each", json.dumps(wrong), 1000,
             ["/groups/%d/%s" % (i // 5, five[i % 5]) for i in range(100)], "... and 4900 more errors"),
        ]
        for what, element, count, first, more in cases:
            with self.subTest(what):
                doc = '{"format": "revideved", "version": 1, "groups": [' + ", ".join([element] * count) + "]}"
                name, lines = self.refused(doc)
                self.assertEqual(lines[:100], [name + line for line in first])
                self.assertEqual(lines[100:-1], ["revideved-cli: " + name + more] if more else [])

    def test_check_names_the_first_hundred_values_and_counts_the_rest(self):
        cases = [
            # what, the file's groups, what follows them, the controller out of range and where it starts
            ("150 controllers out of range, and damage", [record(0, 1)] * 150, b"xx", 0, 0, 50),
            ("a hundred and one after a good group", [record(1, 1)] + [record(33, 1)] * 101, b"", 33, 1, 1),
        ]
        conf = self.named(self.conf)
        for what, records, tail, value, first, more in cases:
            with self.subTest(what):
                data = file(*records) + tail
                with open(self.conf, "wb") as f:
                    f.write(data)
                r = self.cli("check", "--file", conf)
                self.assertEqual(r.returncode, 1, r.stderr)
                lines = r.stdout.decode().splitlines()
                self.assertEqual(lines[:100], ["%s: /groups/%d/ctrl: %d is outside 1-32 (row Ostrel Fax %d)"
                                               % (conf, i, value, i) for i in range(first, first + 100)])
                self.assertEqual(lines[100], "revideved-cli: %s: ... and %d more value%s outside the editor's ranges"
                                 % (conf, more, "" if more == 1 else "s"))
                # The damage is named all the same: it means that groups are missing.
                damage = ["%s: byte %d: the file is damaged here; no line group after it can be read"
                          % (conf, len(data) - len(tail))] if tail else []
                self.assertEqual(lines[101:], damage)
                self.assertEqual(self.read(self.conf), data)

if __name__ == "__main__":
    unittest.main()


def rec(ctrl=1, lines=1, clip=False, outbound=b"1", inbound=()):
    """A record and the same group as the document has it: numbers of ASCII characters only."""
    return record(ctrl, lines, clip, outbound, inbound), group(ctrl, lines, clip, outbound.decode(),
                                                              [n.decode() for n in inbound])


A, B, C, D = rec(outbound=b"a"), rec(lines=4, outbound=b"b"), rec(outbound=b"c", inbound=(b"11",)), rec(outbound=b"d")


class DryRun(CliTest):
    """import --dry-run: what an import would change, and nothing written, whatever the case."""

    def dry_run(self, before, doc, *options, conf=None, **kw):
        """Runs it over a file of `before` (bytes, or None for no file) and checks that it left the
        folder as it was."""
        if before is not None:
            with open(self.conf, "wb") as f:
                f.write(before)
        path = self.write("in.json", doc)
        listing = sorted(os.listdir(self.dir))
        r = self.cli("import", "--dry-run", *options, path, "--file", conf or self.conf, **kw)
        self.assertEqual(sorted(os.listdir(self.dir)), listing)
        if before is not None:
            self.assertEqual(self.read(self.conf), before)
        return r

    def test_what_an_import_would_change(self):
        changed_b = rec(lines=2, clip=True, outbound=b"bb", inbound=(b"5", b"6"))
        cases = [
            ("the same groups", [A, B], [A, B], ["%s: no changes"]),
            ("one setting of one group", [A, B, C], [A, rec(ctrl=7, lines=4, outbound=b"b"), C],
             ["Ostrel Fax 1 - 4: changed: ctrl 1 -> 7",
              "%s: an import would write 3 line groups: 1 changed, 0 added, 0 removed, 0 moved"]),
            ("each setting of one group, named by its label now", [A, B, C], [A, changed_b, C],
             ['Ostrel Fax 1 - 4: changed: lines 4 -> 2, clip false -> true, outbound "b" -> "bb", '
              'inbound [] -> ["5", "6"]',
              "%s: an import would write 3 line groups: 1 changed, 0 added, 0 removed, 0 moved"]),
            ("a group added, named by its label to be", [A, B], [A, D, B],
             ['Ostrel Fax 1: added: ctrl 1, lines 1, clip false, outbound "d", inbound []',
              "%s: an import would write 3 line groups: 0 changed, 1 added, 0 removed, 0 moved"]),
            ("a group removed, named by its label now", [A, B, C], [A, C],
             ['Ostrel Fax 1 - 4: removed: ctrl 1, lines 4, clip false, outbound "b", inbound []',
              "%s: an import would write 2 line groups: 0 changed, 0 added, 1 removed, 0 moved"]),
            ("the first group moved to the end", [A, B, C], [B, C, A],
             ["Ostrel Fax 0: moved to Ostrel Fax 5",
              "%s: an import would write 3 line groups: 0 changed, 0 added, 0 removed, 1 moved"]),
            ("two groups swapped: the one after the other moves", [A, D, C], [D, A, C],
             ["Ostrel Fax 0: moved to Ostrel Fax 1",
              "%s: an import would write 3 line groups: 0 changed, 0 added, 0 removed, 1 moved"]),
            # Between the same two groups that stay, the rest pair up in order.
            ("two changed where two stood, one left over", [A, B, C, D], [A, rec(outbound=b"x"),
                                                                        rec(outbound=b"y"), D],
             ['Ostrel Fax 1 - 4: changed: lines 4 -> 1, outbound "b" -> "x"',
              'Ostrel Fax 5: changed: outbound "c" -> "y", inbound ["11"] -> []',
              "%s: an import would write 4 line groups: 2 changed, 0 added, 0 removed, 0 moved"]),
            ("all replaced, one more than before", [A, B], [C, D, rec(outbound=b"e")],
             ['Ostrel Fax 0: changed: outbound "a" -> "c", inbound [] -> ["11"]',
              'Ostrel Fax 1 - 4: changed: lines 4 -> 1, outbound "b" -> "d"',
              'Ostrel Fax 2: added: ctrl 1, lines 1, clip false, outbound "e", inbound []',
              "%s: an import would write 3 line groups: 2 changed, 1 added, 0 removed, 0 moved"]),
            ("equal groups given twice: only the one too many goes", [A, A, B], [A, B],
             ['Ostrel Fax 1: removed: ctrl 1, lines 1, clip false, outbound "a", inbound []',
              "%s: an import would write 2 line groups: 0 changed, 0 added, 1 removed, 0 moved"]),
            ("all removed", [A], [],
             ['Ostrel Fax 0: removed: ctrl 1, lines 1, clip false, outbound "a", inbound []',
              "%s: an import would write 0 line groups: 0 changed, 0 added, 1 removed, 0 moved"]),
            # A number that would act on a terminal, or close its quotes, is escaped.
            ("numbers escaped", [A], [(None, group(outbound='a"\x1b]0;x\x07', inbound=["\x851"]))],
             ['Ostrel Fax 0: changed: outbound "a" -> "a\\"\\u001b]0;x\\u0007", inbound [] -> ["\\u00851"]',
              "%s: an import would write 1 line group: 1 changed, 0 added, 0 removed, 0 moved"]),
            ("the manual page's example: each kind at once",
             [rec(outbound=b"0301111"), rec(lines=4, outbound=b"0301"), rec(ctrl=2, outbound=b"0302222"),
              rec(ctrl=3, outbound=b"", inbound=(b"77",)), rec(ctrl=4, outbound=b"0304444")],
             [rec(lines=2, outbound=b"0302"), rec(ctrl=2, outbound=b"0302222"), rec(ctrl=4, outbound=b"0304444"),
              rec(lines=2, clip=True, outbound=b"7"), rec(outbound=b"0301111")],
             ['Ostrel Fax 1 - 4: changed: lines 4 -> 2, outbound "0301" -> "0302"',
              'Ostrel Fax 6: removed: ctrl 3, lines 1, clip false, outbound "", inbound ["77"]',
              'Ostrel Fax 4 - 5: added: ctrl 1, lines 2, clip true, outbound "7", inbound []',
              "Ostrel Fax 0: moved to Ostrel Fax 6",
              "%s: an import would write 5 line groups: 1 changed, 1 added, 1 removed, 1 moved"]),
            ("the same groups in bytes the editor would not write", [(record(1, 1, 5, b"1"), group(clip=True))],
             [(None, group(clip=True))], ["%s: no changes to the line groups; an import would write the file anew, "
                                          "in the editor's layout"]),
        ]
        for what, before, after, expected in cases:
            with self.subTest(what):
                r = self.dry_run(file(*(b for b, _ in before)), document([g for _, g in after]))
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stderr, b"")
                self.assertEqual(r.stdout.decode().splitlines(), [e.replace("%s", self.conf) for e in expected])

    def test_the_report_stays_english_in_another_language(self):
        # Like the tool's tables, the report is read by scripts too: the same words in every language.
        r = self.dry_run(file(A[0]), document([C[1]]), language=GERMAN)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.decode().splitlines(), [
            'Ostrel Fax 0: changed: outbound "a" -> "c", inbound [] -> ["11"]',
            "%s: an import would write 1 line group: 1 changed, 0 added, 0 removed, 0 moved" % self.conf])

    def test_a_file_that_is_not_there_or_damaged(self):
        with self.subTest("no file"):
            r = self.dry_run(None, document([A[1], B[1]]))
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout.decode().splitlines(), [
                'Ostrel Fax 0: added: ctrl 1, lines 1, clip false, outbound "a", inbound []',
                'Ostrel Fax 1 - 4: added: ctrl 1, lines 4, clip false, outbound "b", inbound []',
                "%s: there is no such file; an import would create it with 2 line groups" % self.conf])
            self.assertFalse(os.path.exists(self.conf))
        with self.subTest("damaged after its first group: no backup is made"):
            damaged = file(A[0], B[0])[:-3]
            r = self.dry_run(damaged, document([A[1], B[1]]))
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout.decode().splitlines(), [
                "%s is damaged from byte %d on: the line groups before it are compared; an import would keep "
                "its present content beside it" % (self.conf, 4 + len(A[0])),
                'Ostrel Fax 1 - 4: added: ctrl 1, lines 4, clip false, outbound "b", inbound []',
                "%s: an import would write 2 line groups: 0 changed, 1 added, 0 removed, 0 moved" % self.conf])

    def test_refused_as_the_import_would_be(self):
        os.mkfifo(self.path("pipe"))
        cases = [
            ("a document that is not a configuration", ONE, document([group(ctrl=40)]), None, 4,
             "/groups/0/ctrl: 40 is outside 1-32"),
            ("a document that is not JSON", ONE, "{", None, 4, "line 1, column 2"),
            ("a file that is not a regular file", None, document([group()]), self.path("pipe"), 3,
             "is a named pipe"),
        ]
        for what, before, doc, conf, status, said in cases:
            with self.subTest(what):
                r = self.dry_run(before, doc, conf=conf)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertEqual(r.stdout, b"")
                self.assertIn(said, r.stderr.decode())
        with self.subTest("--keep-out-of-range takes what the import takes"):
            r = self.dry_run(ONE, document([group(ctrl=40, outbound="7")]), "--keep-out-of-range")
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout.decode().splitlines()[0], "Ostrel Fax 0: changed: ctrl 1 -> 40")

    def test_without_the_right_to_replace_it_says_so_after_the_report(self):
        # A file that anyone may read, in a folder only root may write: nobody sees the report, then
        # the one line that an import would give, with its status.
        self.needs_root()
        os.chmod(self.dir, 0o755)
        with open(self.conf, "wb") as f:
            f.write(file(A[0]))
        os.chmod(self.conf, 0o644)
        doc = self.write("in.json", document([B[1]]))
        os.chmod(doc, 0o644)
        for args, out in ((("--dry-run", doc), [
                              'Ostrel Fax 0: changed: lines 1 -> 4, outbound "a" -> "b"',
                              "%s: an import would write 1 line group: 1 changed, 0 added, 0 removed, 0 moved"
                              % self.conf]),
                          (("--dry-run", self.write("bad.json", "{")), [])):
            with self.subTest(args[-1]):
                os.chmod(args[-1], 0o644)
                r = self.cli("import", *args, "--file", self.conf, user=NOBODY)
                self.assertEqual(r.returncode, 3, r.stderr)
                self.assertEqual(r.stdout.decode().splitlines(), out)
                self.assertEqual(self.said(r)[-1], "revideved-cli: %s cannot be replaced: run the command as root "
                                 "(sudo revideved-cli import ...); nothing was changed" % self.conf)
                self.assertEqual(self.read(self.conf), file(A[0]))

    def test_many_equal_groups_take_memory_as_the_lists_do(self):
        # One group, 40,000 copies of another and a third (a 2 MB file), the first and last swapped:
        # matched pair by pair of equal groups, this took memory with the square of the copies. The
        # peak is bounded beside the same file's dry run against itself, where nothing is searched.
        if WINE_RUN:
            self.skipTest("the peak of a Windows program under Wine is not its own")
        first, last = rec(ctrl=2, lines=3, outbound=b"0301"), rec(ctrl=3, lines=4, clip=True, outbound=b"0302")
        plain = rec(outbound=b"")
        before = file(first[0], *[plain[0]] * 40000, last[0])

        def peak(groups):
            with open(self.conf, "wb") as f:
                f.write(before)
            doc = self.write("in.json", document(groups))
            # Without a sanitizer's reserved address space, a bound of its own, so that a program
            # that would take all of the machine's memory fails early instead.
            limit = None if SANITIZED else lambda: resource.setrlimit(resource.RLIMIT_AS, (4 << 30, 4 << 30))
            with tempfile.TemporaryFile() as out:
                p = subprocess.Popen([CLI, "import", "--dry-run", doc, "--file", self.conf], stdout=out,
                                     stderr=subprocess.DEVNULL, env=environment(), preexec_fn=limit)
                _, status, usage = os.wait4(p.pid, 0)
                p.returncode = os.waitstatus_to_exitcode(status)
                out.seek(0)
                lines = out.read().decode().splitlines()
            self.assertEqual(p.returncode, 0, lines[-3:])
            return usage.ru_maxrss * 1024, lines

        alone, same = peak([first[1], *[plain[1]] * 40000, last[1]])
        self.assertEqual(same, ["%s: no changes" % self.conf])
        swapped, lines = peak([last[1], *[plain[1]] * 40000, first[1]])
        self.assertEqual(lines, ["Ostrel Fax 40003 - 40006: moved to Ostrel Fax 0 - 3",
                                 "Ostrel Fax 0 - 2: moved to Ostrel Fax 40004 - 40006",
                                 "%s: an import would write 40002 line groups: 0 changed, 0 added, 0 removed, "
                                 "2 moved" % self.conf])
        self.assertLess(swapped, alone + (64 << 20), (swapped >> 20, alone >> 20))

    def test_lists_that_differ_throughout_are_paired_in_order(self):
        # 10,000 groups, every one changed and one more added, between a first and a last that stay:
        # past what the search may spend, the report says from where it pairs them in order, and
        # is right all the same. Where one group is the same in both it stays where it is.
        count = 10000
        old = [rec(ctrl=1 + k % 32, outbound=b"1%05d" % k) for k in range(count)]
        new = [rec(ctrl=1 + k % 32, outbound=b"2%05d" % k) for k in range(count + 1)]
        new[9000] = old[9000]
        r = self.dry_run(file(A[0], *(b for b, _ in old), D[0]), document([A[1], *(g for _, g in new), D[1]]))
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.decode().splitlines()
        bound = re.fullmatch(r"the lists differ in too many places to match them group by group; from group (\d+) "
                             r"of the file and group (\d+) of the document on, they are paired in order", lines[0])
        self.assertTrue(bound, lines[0])
        self.assertTrue(2 <= int(bound[1]) <= count + 1 and 2 <= int(bound[2]) <= count + 1, lines[0])
        expected = [
            'Ostrel Fax %d: changed: outbound "1%05d" -> "2%05d"' % (k + 1, k, k) for k in range(count) if k != 9000
        ] + ['Ostrel Fax %d: added: ctrl %d, lines 1, clip false, outbound "2%05d", inbound []'
             % (count + 1, 1 + count % 32, count),
             "%s: an import would write %d line groups: %d changed, 1 added, 0 removed, 0 moved"
             % (self.conf, count + 3, count - 1)]
        # The first line that differs, not a comparison of 10,000 lines by difflib.
        first = next((k for k, (was, want) in enumerate(zip(lines[1:], expected)) if was != want), None)
        self.assertIsNone(first, first is not None and (lines[1 + first], expected[first]))
        self.assertEqual(len(lines), 1 + len(expected), lines[-3:])

    def test_a_report_that_cannot_be_written_fails(self):
        with open("/dev/full", "wb") as full:
            r = self.dry_run(ONE, document([group(outbound="2")]), stdout=full)
        self.assertEqual(r.returncode, 3, r.stderr)
        self.assertOneLine(r, "could not be written", "No space left on device")


def load_tests(loader, tests, pattern):
    """All but the test that REVIDEVED_CLI_APART names (Class.test_name): the test command runs that
    one as a suite of its own beside this one, for under the sanitizers it takes minutes alone."""
    apart = os.environ.get("REVIDEVED_CLI_APART")
    if not apart:
        return tests

    def each(suite):
        for test in suite:
            if isinstance(test, unittest.TestSuite):
                yield from each(test)
            else:
                yield test
    kept = [test for test in each(tests) if not test.id().endswith("." + apart)]
    if len(kept) == tests.countTestCases():
        raise RuntimeError("REVIDEVED_CLI_APART names no test here: " + apart)
    return unittest.TestSuite(kept)
