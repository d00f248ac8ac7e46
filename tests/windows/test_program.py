"""The real Windows program under Wine: its manifest, its file on every code page, a damaged file and
its warning in the debugger's output, the language rule, and an edit made with the keyboard."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from testkit import wine
from testkit.wine import BUILD, CONF, ODD_BYTES, WineProgram

from testkit import conffile

PROGRAM = os.path.join(BUILD, "revideved.exe")
PROBE = os.path.join(BUILD, "tests", "windows", "start_probe.exe")

class Program(wine.WineTestCase):
    shared = True  # every test ends the programs it starts

    def setUp(self):
        super().setUp()
        if os.path.exists(CONF + ".bak"):
            os.remove(CONF + ".bak")

    def start(self, program=PROGRAM, **env):
        started = time.monotonic()
        editor = WineProgram(self.xserver, program, LOCPATH=self.locpath, **env)
        self.addCleanup(editor.kill)
        editor.started_in = time.monotonic() - started
        return editor

    def write_conf(self, data):
        with open(CONF, "wb") as f:
            f.write(data)

    def read(self, path=CONF):
        with open(path, "rb") as f:
            return f.read()

    def test_the_program_asks_for_administrator_rights_and_needs_no_dll_of_its_own(self):
        text = wine.manifest(PROGRAM)
        self.assertIn('level="requireAdministrator"', text)
        # As configured: an unsigned build that asked for UI access would not start.
        self.assertIn('uiAccess="%s"' % os.environ.get("REVIDEVED_UI_ACCESS", "false"), text)
        self.assertIn('name="Microsoft.Windows.Common-Controls"', text)
        self.assertIn('version="6.0.0.0"', text)
        dlls = wine.imported_dlls(PROGRAM)
        self.assertIn("KERNEL32.dll", dlls)
        self.assertEqual([d for d in dlls if d.lower().startswith(("lib", "wx"))], [], dlls)

    def test_a_file_nobody_edited_comes_back_byte_for_byte_on_every_code_page(self):
        for code_page, locale in wine.LOCALES.items():
            with self.subTest(code_page):
                lang = locale + ".UTF-8"
                self.assertEqual(wine.ansi_code_page(self.xserver, LANG=lang, LOCPATH=self.locpath), code_page)
                self.write_conf(ODD_BYTES)
                before = os.stat(CONF).st_mtime_ns
                editor = self.start(LANG=lang)
                self.assertEqual(editor.close(), 0, editor.stderr())
                self.assertEqual(self.read().hex(" "), ODD_BYTES.hex(" "))
                self.assertNotEqual(os.stat(CONF).st_mtime_ns, before)  # written, not left alone
                self.assertFalse(os.path.exists(CONF + ".bak"))
                print("start to window under Wine, %s: %.1f s" % (lang, editor.started_in))

    def test_a_missing_file_is_created(self):
        if os.path.exists(CONF):
            os.remove(CONF)
        editor = self.start(LANG="de_DE.UTF-8")
        self.assertEqual(editor.close(), 0, editor.stderr())
        self.assertEqual(self.read(), b"\0\0\0\0")

    def test_a_damaged_file_is_read_to_the_damage_kept_as_bak_and_said_in_the_debuggers_output(self):
        good = conffile.record(3, 2, False, b"0301234", (b"11",))
        damaged = conffile.file(good, good)[:-6]
        self.write_conf(damaged)
        # Wine traces what reaches the debugger: OutputDebugStringA on the channel debugstr, and
        # OutputDebugStringW, which passes it on, on the channel seh. In German, as the system is.
        editor = self.start(LANG="de_DE.UTF-8", WINEDEBUG="+debugstr,warn+seh")
        # The close that keeps the original stays open, its bar naming the backup; the next ends.
        wine.send_delete_window(editor.env["DISPLAY"], int(editor.window))
        wine.wait_for(lambda: "ostrelfsp.conf.bak\u201c aufbewahrt" in editor.stderr(), 60, "the backup")
        self.assertIsNone(editor.process.poll())
        self.assertEqual(editor.close(), 0, editor.stderr())
        self.assertEqual(self.read(), conffile.file(good))
        self.assertEqual(self.read(CONF + ".bak"), damaged)
        said = [line for line in editor.stderr().splitlines()
                if ":OutputDebugString" in line and "vor der besch" in line]
        self.assertEqual(len(said), 1, editor.stderr())
        self.assertIn("ostrelfsp.conf", said[0])
        self.assertIn("die 1 Leitungsgruppe vor der ", said[0])  # one group: the singular

    def probe_beside(self):
        """The probe in a folder of its own with both catalogs beside it."""
        folder = tempfile.mkdtemp(prefix="revideved-wine-")
        self.addCleanup(shutil.rmtree, folder, True)
        shutil.copy(PROBE, folder)
        for language in ("de", "en"):
            shutil.copytree(os.path.join(BUILD, language), os.path.join(folder, language))
        return os.path.join(folder, "start_probe.exe")

    def test_the_bar_says_what_a_damaged_or_replaced_file_came_to_and_where_the_save_kept_it(self):
        """A damaged file: the bar says from the start what was read and from which byte the rest
        is damaged, and the close that keeps the original names the backup. A file another program
        wrote while the window was open: the close names where their version is kept. Each backup
        holds the bytes it keeps; the next close ends. In English, which a Polish system gets."""
        good = conffile.record(3, 2, False, b"0301234", (b"11",))
        damaged = conffile.file(good, good)[:-6]
        theirs = conffile.file(conffile.record(9, 1, False, b"09", ()))
        probe = self.probe_beside()
        for name, content, replacement, kept in (("damaged", damaged, None, damaged),
                                                 ("replaced", conffile.file(good), theirs, theirs)):
            with self.subTest(name):
                config = tempfile.mkdtemp(prefix="revideved-wine-conf-")
                self.addCleanup(shutil.rmtree, config, True)
                conf = os.path.join(config, "ostrelfsp.conf")
                with open(conf, "wb") as f:
                    f.write(content)
                args = [wine.windows_path(config)]
                if replacement:
                    other = os.path.join(config, "theirs")
                    with open(other, "wb") as f:
                        f.write(replacement)
                    args.append(wine.windows_path(other))
                result = wine.wine(self.xserver, probe, *args, LANG="pl_PL.UTF-8", LOCPATH=self.locpath)
                self.assertEqual(result.returncode, 0, result.stderr)
                out = result.stdout.replace("\r\n", "\n")
                path = wine.windows_path(conf)
                if replacement:
                    self.assertNotIn("\nnotice: ", out)
                    said = "Another program had changed it since this window opened; its version is kept as %s.bak." % path
                else:
                    self.assertIn("\nnotice: The configuration file %s is damaged: 1 line group was read; the rest of "
                                  "the file, from byte %d of %d, is damaged and not shown.\nIts original content is "
                                  "kept beside it at the first save; this bar then says under which name.\n"
                                  % (path, 4 + len(good), len(damaged)), out)
                    said = "Its damaged original content is kept as %s.bak." % path
                self.assertIn("\nnotice after close: The configuration file %s was saved. %s\nClose the window "
                              "again to end the program.\n" % (path, said), out)
                self.assertEqual(self.read(conf + ".bak"), kept)
                self.assertEqual(self.read(conf), content if replacement else conffile.file(good))

    def test_the_language_follows_the_system_and_the_folders_beside_the_program(self):
        self.write_conf(conffile.THREE_GROUPS)
        cases = [
            ("German system, de folder", ["de", "en"], "de_DE.UTF-8",
             ["tooltip: Eintrag hinzufügen (Einfügen, Strg+N)", "tooltip: Nach unten (Alt+Herunter)",
              "menu: &Eintrag hinzufügen | Strg+N", "menu: Nach &unten | Alt+Herunter", "property: Leitungen",
              "choices: Falsch/Wahr"]),
            ("German system without a de folder", ["en"], "de_DE.UTF-8",
             ["tooltip: Add entry (Insert, Ctrl+N)", "menu: &Add entry | Ctrl+N", "property: Lines",
              "choices: False/True"]),
            ("Polish system, no pl folder", ["de", "en"], "pl_PL.UTF-8",
             ["tooltip: Add entry (Insert, Ctrl+N)", "property: Lines", "choices: False/True"]),
        ]
        for name, folders, lang, expected in cases:
            with self.subTest(name):
                folder = tempfile.mkdtemp(prefix="revideved-wine-")
                self.addCleanup(shutil.rmtree, folder, True)
                shutil.copy(PROBE, folder)
                for language in folders:
                    shutil.copytree(os.path.join(BUILD, language), os.path.join(folder, language))
                config = tempfile.mkdtemp(prefix="revideved-wine-conf-")
                self.addCleanup(shutil.rmtree, config, True)
                shutil.copy(CONF, config)
                result = wine.wine(self.xserver, os.path.join(folder, "start_probe.exe"),
                                   wine.windows_path(config), LANG=lang, LOCPATH=self.locpath)
                self.assertEqual(result.returncode, 0, result.stderr)
                lines = result.stdout.splitlines()
                self.assertIn("title: Ostrel Fax Provider", lines)
                for line in expected:
                    self.assertIn(line, lines)
                self.assertEqual([l for l in lines if l.startswith("row")],
                                 ["row: Ostrel Fax 0", "row: Ostrel Fax 1 - 4", "row: Ostrel Fax 5 - 6"])

    def test_a_read_only_file_is_said_once_in_each_sentence_and_in_utf8(self):
        """A read-only file, which the save cannot replace: the bar that holds the close up ends the
        system's words with one full stop, not theirs and ours; the log's line names the file once;
        standard error, no console here, is UTF-8, whatever the ANSI code page."""
        self.write_conf(conffile.THREE_GROUPS)
        folder = tempfile.mkdtemp(prefix="revideved-wine-")
        self.addCleanup(shutil.rmtree, folder, True)
        shutil.copy(PROBE, folder)
        for language in ("de", "en"):
            shutil.copytree(os.path.join(BUILD, language), os.path.join(folder, language))
        config = tempfile.mkdtemp(prefix="revideved-wine-conf-")
        self.addCleanup(shutil.rmtree, config, True)
        conf = os.path.join(config, "ostrelfsp.conf")
        shutil.copy(CONF, conf)
        os.chmod(conf, 0o444)  # Wine's read-only attribute
        path = wine.windows_path(conf)
        result = wine.wine(self.xserver, os.path.join(folder, "start_probe.exe"), wine.windows_path(config),
                           LANG="de_DE.UTF-8", LOCPATH=self.locpath)
        self.assertEqual(result.returncode, 1, result.stderr)
        said = [l for l in result.stdout.splitlines() if l.startswith("notice after close: ")]
        self.assertEqual(len(said), 1, result.stdout)
        self.assertTrue(said[0].startswith("notice after close: Die Konfigurationsdatei %s konnte nicht "
                                           "gespeichert werden: " % path), said[0])
        self.assertTrue(said[0].endswith(".") and not said[0].endswith(".."), said[0])
        lines = [l for l in result.stderr.splitlines() if "wurde nicht gespeichert" in l]
        self.assertEqual(len(lines), 2, result.stderr)  # the close held up, and the one that gives up
        for line in lines:
            self.assertIn("Fehler: die Konfigurationsdatei \u201e%s\u201c wurde nicht gespeichert: " % path, line)
            self.assertEqual(line.count(path), 1, line)
            self.assertTrue(line.endswith(")") and not line.endswith(".)"), line)
        with open(conf, "rb") as f:
            self.assertEqual(f.read(), conffile.THREE_GROUPS)

    def test_an_entry_added_with_the_keyboard_is_written_to_the_file(self):
        one = conffile.file(conffile.record(1, 1, False, b"0301234", (b"11",)))
        self.write_conf(one)
        editor = self.start(LANG="de_DE.UTF-8")
        # Wine gives the window the keyboard once it is clicked, as Windows does.
        editor.click_and_key("Insert", x=40, y=200)
        folder = os.path.join(BUILD, "screenshots")
        os.makedirs(folder, exist_ok=True)
        editor.screenshot(os.path.join(folder, "windows.png"))
        self.assertEqual(editor.close(), 0, editor.stderr())
        groups = self.read()
        self.assertEqual(groups[:4], b"\x02\0\0\0", groups.hex(" "))
        self.assertEqual(groups[4:4 + len(one) - 4], one[4:])

    def test_a_close_while_another_program_saves_waits_stays_open_and_says_so(self):
        """Another writer of ours holds the lock (a test program that takes it as a save does, and
        waits): the close gives up after its wait, the window stays with every edit, and once that
        writer is gone a close saves."""
        self.write_conf(conffile.THREE_GROUPS)
        held = CONF + ".held"
        if os.path.exists(held):
            os.remove(held)
        self.addCleanup(lambda: os.path.exists(held) and os.remove(held))
        holder = subprocess.Popen(
            [wine.WINE_RUN, os.path.join(BUILD, "tests", "windows", "config_tests.exe"),
             "--gtest_also_run_disabled_tests", "--gtest_filter=TakingTurns.DISABLED_HoldTheLockUntilKilled"],
            env=wine.wine_env(self.xserver, REVIDEVED_HOLD_LOCK=wine.windows_path(CONF)),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: holder.poll() is None and (holder.kill(), holder.wait()))
        wine.wait_for(lambda: os.path.exists(held), 60, "the other program to hold the lock")

        editor = self.start(LANG="de_DE.UTF-8")
        editor.click_and_key("Insert", x=40, y=200)  # a fourth group, in the window only
        wine.send_delete_window(editor.env["DISPLAY"], int(editor.window))
        wine.wait_for(lambda: "ein anderes Programm speichert sie gerade" in editor.stderr(), 60,
                      "the close to say that another program is saving")
        self.assertIsNone(editor.process.poll())
        self.assertEqual(self.read(), conffile.THREE_GROUPS)

        # The other program ends as a killed one does, and the lock with it.
        wine.wine(self.xserver, "taskkill", "/f", "/im", "config_tests.exe")
        holder.wait(60)
        editor.click_and_key("Insert", x=40, y=200)  # a change, so that the next close tries again
        self.assertEqual(editor.close(), 0, editor.stderr())
        self.assertEqual(self.read()[:4], b"\x05\0\0\0")


if __name__ == "__main__":
    unittest.main()
