"""The real application start: language, catalogs, what the window shows, and the installation."""
import errno
import os
import re
import shutil
import subprocess
import unittest

from testkit import conffile
from testkit.harness import BUILD, XTestCase, in_read_only, locales, read_only_possible

# The keys as GTK names them in its menus, in the language shown.
GERMAN_WORDS = ["property: Einstellungen", "property: Controller", "property: Leitungen", "property: CLIP",
                "property: Abgehende Rufnummer", "property: Eingehende Rufnummern"]
GERMAN = ["tooltip: Eintrag hinzufügen (Einfg, Strg+N)", "tooltip: Eintrag löschen (Entf)",
          "tooltip: Nach oben (Alt+Hoch)", "tooltip: Nach unten (Alt+Runter)"] + GERMAN_WORDS
ENGLISH = ["tooltip: Add entry (Insert, Ctrl+N)", "tooltip: Delete entry (Delete)", "tooltip: Move up (Alt+Up)",
           "tooltip: Move down (Alt+Down)",
           "property: Settings", "property: Controller", "property: Lines", "property: CLIP",
           "property: Outgoing number", "property: Incoming numbers", "choices: False/True"]
# The toolkit's own words follow the language chosen, from the toolkit's catalog.
IN_GERMAN = GERMAN + ["choices: Falsch/Wahr"]
# No catalog of ours: the German ids, the toolkit's words and the keys in English.
UNTRANSLATED = ["tooltip: Eintrag hinzufügen (Insert, Ctrl+N)", "tooltip: Eintrag löschen (Delete)",
                "tooltip: Nach oben (Alt+Up)", "tooltip: Nach unten (Alt+Down)"] + GERMAN_WORDS + [
                "choices: False/True"]
MENU_GERMAN = ["&Eintrag hinzufügen | Strg+N", "Eintrag &löschen | Entf", "Nach &oben | Alt+Hoch",
               "Nach &unten | Alt+Runter", "&Duplizieren | Strg+D", "&Rückgängig | Strg+Z",
               "&Wiederholen | Strg+Y", "Alle Änderungen &verwerfen | "]
MENU_ENGLISH = ["&Add entry | Ctrl+N", "&Delete entry | Delete", "Move u&p | Alt+Up", "Move do&wn | Alt+Down",
                "Dupli&cate | Ctrl+D", "&Undo | Ctrl+Z", "&Redo | Ctrl+Y", "Discard all c&hanges | "]
MENU_UNTRANSLATED = ["&Eintrag hinzufügen | Ctrl+N", "Eintrag &löschen | Delete", "Nach &oben | Alt+Up",
                     "Nach &unten | Alt+Down", "&Duplizieren | Ctrl+D", "&Rückgängig | Ctrl+Z",
                     "&Wiederholen | Ctrl+Y", "Alle Änderungen &verwerfen | "]


def access_keys(menu):
    """The letter after each command's &, as a user presses it."""
    return [re.search(r"&([^&])", item).group(1).lower() for item in menu]
ROWS = ["row: Ostrel Fax 0", "row: Ostrel Fax 1 - 4", "row: Ostrel Fax 5 - 6"]


class Start(XTestCase):
    def probe(self, program, config_dir, **env):
        result = subprocess.run([program, config_dir], env=self.xserver.env(**env),
                                capture_output=True, timeout=60)
        return result.returncode, result.stdout.decode("utf-8").splitlines(), result.stderr.decode(
            "utf-8", "replace")

    def program_beside(self, folders):
        """The probe copied into a folder of its own, with the given language folders beside it."""
        folder = self.make_dir()
        shutil.copy(os.path.join(BUILD, "tests", "start_probe"), folder)
        for lang in folders:
            shutil.copytree(os.path.join(BUILD, lang), os.path.join(folder, lang))
        return os.path.join(folder, "start_probe")

    def test_language_follows_the_system_and_the_folders_beside_the_program(self):
        loc = locales()
        cases = [
            ("German system, de folder", ["de", "en"], {"LANG": "de_DE.UTF-8"}, IN_GERMAN, MENU_GERMAN),
            ("German Latin-1 system, de folder", ["de", "en"], {"LANG": "de_DE.ISO-8859-1"}, IN_GERMAN,
             MENU_GERMAN),
            ("C locale", ["de", "en"], {"LC_ALL": "C"}, ENGLISH, MENU_ENGLISH),
            ("German system without a de folder", ["en"], {"LANG": "de_DE.UTF-8"}, ENGLISH, MENU_ENGLISH),
            ("no language folder at all, C locale", [], {"LC_ALL": "C"}, UNTRANSLATED, MENU_UNTRANSLATED),
            ("no language folder at all, German system", [], {"LANG": "de_DE.UTF-8"}, UNTRANSLATED,
             MENU_UNTRANSLATED),
        ]
        for name, folders, env, texts, menu_items in cases:
            with self.subTest(name):
                config = self.make_dir()
                with open(os.path.join(config, "ostrelfsp.conf"), "wb") as f:
                    f.write(conffile.THREE_GROUPS)
                status, lines, log = self.probe(self.program_beside(folders), config, LOCPATH=loc, **env)
                self.assertEqual(status, 0, log)
                self.assertEqual(lines[0], "title: Ostrel Fax Provider")
                self.assertEqual([l for l in lines if not l.startswith(("title", "row", "menu"))], texts)
                # The menu names the keys as the tooltips do, and its access keys differ.
                menu = [l[len("menu: "):] for l in lines if l.startswith("menu: ")]
                self.assertEqual(menu, menu_items)
                self.assertEqual(len(set(access_keys(menu))), len(menu), menu)
                for tip, item in zip([l for l in lines if l.startswith("tooltip")], menu):
                    self.assertTrue(tip.endswith(item.split(" | ")[1] + ")"), (tip, item))
                self.assertEqual([l for l in lines if l.startswith("row")], ROWS)
                with open(os.path.join(config, "ostrelfsp.conf"), "rb") as f:
                    self.assertEqual(f.read(), conffile.THREE_GROUPS)

    def test_a_user_who_is_not_root_is_told_to_start_it_through_pkexec(self):
        """Root could replace the file: anyone else gets no window, one line that says why and
        how, and status 2."""
        if os.geteuid() != 0:
            self.skipTest("needs root, to start the program as nobody on a folder of root's")
        program = self.program_beside(["en"])
        os.chmod(os.path.dirname(program), 0o755)
        folder = self.make_dir()
        os.chmod(folder, 0o755)
        result = subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", program, folder],
                                env=self.xserver.env(LC_ALL="C"), capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.stderr.splitlines(), [
            'Cannot replace the configuration file %s/ostrelfsp.conf (error 13: Permission denied): start the '
            'program with "pkexec revideved" or as root.' % folder])

    def test_where_nobody_can_replace_the_file_the_window_says_why(self):
        """A read-only file system, a folder that is not there: root cannot replace the file either.
        The window opens on what it could read, its bar says why from the start, standard error
        too, and the close ends as after a save that failed: the save's one line, status 1."""
        program = self.program_beside(["de", "en"])
        os.chmod(os.path.dirname(program), 0o755)
        readonly = self.make_dir()
        with open(os.path.join(readonly, "ostrelfsp.conf"), "wb") as f:
            f.write(conffile.THREE_GROUPS)
        parent = self.make_dir()
        os.chmod(parent, 0o755)
        missing = os.path.join(parent, "nowhere")
        # The system's own words for its error may come in either language.
        english = ("Cannot replace the configuration file {0}/ostrelfsp.conf (error {1}: ", "): changes made in this "
                   "window cannot be saved.")
        german = ("Die Konfigurationsdatei {0}/ostrelfsp.conf kann nicht ersetzt werden (Fehler {1}: ",
                  "): \u00c4nderungen in diesem Fenster k\u00f6nnen nicht gespeichert werden.")
        cases = [("folder missing", [program, missing], {"LC_ALL": "C"}, english, missing, errno.ENOENT, [],
                  "can't create a new file beside it (error 2: ")]
        if not read_only_possible():
            with self.subTest("read-only file system"):
                self.skipTest("no mount namespace here")
        else:
            cases += [
                ("read-only file system", in_read_only(readonly, program, readonly), {"LC_ALL": "C"}, english,
                 readonly, errno.EROFS, ROWS, "can't create a new file beside it (error 30: "),
                ("read-only file system, German", in_read_only(readonly, program, readonly),
                 {"LANG": "de_DE.UTF-8"}, german, readonly, errno.EROFS, ROWS,
                 "neben ihr kann keine neue Datei angelegt werden (Fehler 30: "),
            ]
        if os.geteuid() == 0:
            # What stops root too is not mended by pkexec: nobody is not sent there either.
            cases.append(("folder missing, started as nobody",
                          ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", program, missing],
                          {"LC_ALL": "C"}, english, missing, errno.ENOENT, [],
                          "can't create a new file beside it (error 2: "))
        for name, command, env, (before, after), folder, code, rows, why in cases:
            with self.subTest(name):
                sentence = re.escape(before.format(folder, code)) + r"[^()]+" + re.escape(after)
                result = subprocess.run(command, env=self.xserver.env(LOCPATH=locales(), **env),
                                        capture_output=True, timeout=60)
                out = result.stdout.decode("utf-8").splitlines()
                err = result.stderr.decode("utf-8", "replace")
                self.assertEqual(result.returncode, 1, err)
                self.assertEqual([l for l in out if l.startswith("row")], rows)
                notices = [l for l in out if l.startswith("notice")]  # at the start, and none after the close
                self.assertEqual(len(notices), 1, out)
                self.assertRegex(notices[0], "^notice: " + sentence + "$")
                lines = [re.sub(r"^[0-9:.]+: ", "", l) for l in err.splitlines()]
                self.assertEqual(len(lines), 2, err)
                self.assertEqual("notice: " + lines[0], notices[0])
                self.assertIn(why, lines[1])
                self.assertNotIn("pkexec", err)
        with open(os.path.join(readonly, "ostrelfsp.conf"), "rb") as f:
            self.assertEqual(f.read(), conffile.THREE_GROUPS)
        self.assertFalse(os.path.exists(missing))

    def test_a_close_held_up_by_a_failed_save_says_why_in_its_bar(self):
        """The path taken by a folder: the window opens with no bar, the close is held up with one,
        whose first sentence ends with the system's words and one full stop; the next close gives
        up with status 1, the save's line said once for each close."""
        config = self.make_dir()
        os.mkdir(os.path.join(config, "ostrelfsp.conf"))
        status, lines, log = self.probe(self.program_beside(["en"]), config, LC_ALL="C")
        self.assertEqual(status, 1, log)
        self.assertEqual([l for l in lines if l.startswith("notice")],
                         ["notice after close: The configuration file %s/ostrelfsp.conf could not be saved: "
                          "Is a directory." % config])
        failed = [l for l in log.splitlines() if "was not saved" in l]
        self.assertEqual(len(failed), 2, log)

    def test_a_damaged_file_is_said_in_the_bar_from_the_start_and_its_backup_once_the_save_kept_it(self):
        """However the file is damaged, the bar says from the start how many groups were read and
        from which byte the rest is damaged; the close that keeps the original is held up by a bar
        that names the backup, which holds the original's bytes; the next close ends."""
        first, second = conffile.record(1, 1, False, b"0301234", (b"11", b"12")), conffile.record(2, 4, True, b"0309999")
        third = conffile.record(3, 2, False, b"", (b"77",))
        whole = conffile.file(first, second, third)
        wrong_size = bytearray(whole)
        wrong_size[4 + len(first):8 + len(first)] = (0x4000).to_bytes(4, "little")  # past the file's end
        cases = [
            ("cut short in its last record", whole[:-5], [first, second], 4 + len(first) + len(second)),
            ("a record's size field wrong", bytes(wrong_size), [first], 4 + len(first)),
            ("bytes after the last record", whole + b"\1", [first, second, third], len(whole)),
        ]
        program = self.program_beside(["en"])
        for name, damaged, read, damage_at in cases:
            with self.subTest(name):
                config = self.make_dir()
                conf = os.path.join(config, "ostrelfsp.conf")
                with open(conf, "wb") as f:
                    f.write(damaged)
                status, lines, log = self.probe(program, config, LC_ALL="C")
                self.assertEqual(status, 0, log)
                groups = "1 line group was read" if len(read) == 1 else "%d line groups were read" % len(read)
                out = "\n".join(lines)
                self.assertIn("\nnotice: The configuration file %s is damaged: %s; the rest of the file, from "
                              "byte %d of %d, is damaged and not shown.\nIts original content is kept beside it at "
                              "the first save; this bar then says under which name.\n"
                              % (conf, groups, damage_at, len(damaged)), out)
                self.assertIn("\nnotice after close: The configuration file %s was saved. Its damaged original "
                              "content is kept as %s.bak.\nClose the window again to end the program." % (conf, conf),
                              out)
                with open(conf + ".bak", "rb") as f:
                    self.assertEqual(f.read(), damaged)
                with open(conf, "rb") as f:
                    self.assertEqual(f.read(), conffile.file(*read))

    def test_a_version_another_program_wrote_meanwhile_is_named_in_the_bar_at_the_save_that_keeps_it(self):
        """Written over the file while the window is open: the close saves the window's groups and is
        held up by a bar that says another program had changed the file and where its version is
        kept; the next close ends. A folder's name is shown with its control characters escaped."""
        theirs = conffile.file(conffile.record(9, 1, False, b"09", ()))
        other = os.path.join(self.make_dir(), "theirs")
        with open(other, "wb") as f:
            f.write(theirs)
        program = self.program_beside(["en"])
        for folder, shown in (("plain", "plain"), ("line\nbreak", "line\\u000abreak")):
            with self.subTest(folder):
                parent = self.make_dir()
                config = os.path.join(parent, folder)
                os.mkdir(config)
                conf = os.path.join(config, "ostrelfsp.conf")
                with open(conf, "wb") as f:
                    f.write(conffile.THREE_GROUPS)
                result = subprocess.run([program, config, other], env=self.xserver.env(LC_ALL="C"),
                                        capture_output=True, timeout=60)
                out = result.stdout.decode("utf-8")
                self.assertEqual(result.returncode, 0, result.stderr)
                named = os.path.join(parent, shown, "ostrelfsp.conf")
                self.assertEqual([l for l in out.splitlines() if l.startswith("notice")], [
                    "notice after close: The configuration file %s was saved. Another program had changed it "
                    "since this window opened; its version is kept as %s.bak." % (named, named)])
                self.assertIn(".bak.\nClose the window again to end the program.\n", out)
                with open(conf + ".bak", "rb") as f:
                    self.assertEqual(f.read(), theirs)
                with open(conf, "rb") as f:
                    self.assertEqual(f.read(), conffile.THREE_GROUPS)

    def test_installed_program_finds_its_catalogs(self):
        stage = self.make_dir()
        for extra in ([], ["--component", "probe"]):
            subprocess.run(["cmake", "--install", BUILD, "--prefix", stage, *extra], check=True,
                           stdout=subprocess.DEVNULL)
        private = os.path.join(stage, "lib", "revideved")
        for path in ["bin/revideved", "lib/revideved/revideved",
                     "lib/revideved/de/LC_MESSAGES/revideved.mo",
                     "lib/revideved/en/LC_MESSAGES/revideved.mo",
                     "share/applications/revideved.desktop",
                     "share/polkit-1/actions/org.ostrel.revideved.policy"]:
            self.assertTrue(os.path.isfile(os.path.join(stage, path)), path)

        subprocess.run(["xmllint", "--noout", "--dtdvalid", "/usr/share/polkit-1/policyconfig-1.dtd",
                        os.path.join(stage, "share/polkit-1/actions/org.ostrel.revideved.policy")],
                       check=True)
        result = subprocess.run(["desktop-file-validate",
                                 os.path.join(stage, "share/applications/revideved.desktop")],
                                capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stdout), (0, ""))
        # The desktop shows the program's own icon, installed with it, in the theme every desktop
        # falls back to.
        with open(os.path.join(stage, "share/applications/revideved.desktop")) as f:
            icon = re.search(r"^Icon=(.*)$", f.read(), re.M).group(1)
        svg = os.path.join(stage, "share/icons/hicolor/scalable/apps", icon + ".svg")
        self.assertTrue(os.path.isfile(svg), svg)
        subprocess.run(["xmllint", "--noout", svg], check=True)

        # Started by anyone but root, the launcher asks pkexec for the private program.
        if os.geteuid() == 0:
            fake = self.make_dir()
            with open(os.path.join(fake, "pkexec"), "w") as f:
                f.write('#!/bin/sh\necho "pkexec $*"\n')
            for folder in (fake, stage):
                os.chmod(folder, 0o755)
            os.chmod(os.path.join(fake, "pkexec"), 0o755)
            result = subprocess.run(
                ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                 os.path.join(stage, "bin", "revideved")],
                env={"PATH": fake + ":/usr/bin:/bin"}, capture_output=True, text=True, timeout=30)
            self.assertEqual(result.stdout.strip(), "pkexec " + os.path.join(private, "revideved"))

        loc = locales()
        for env, texts, menu in [({"LANG": "de_DE.UTF-8"}, IN_GERMAN, MENU_GERMAN), ({"LC_ALL": "C"}, ENGLISH,
                                                                                   MENU_ENGLISH)]:
            config = self.make_dir()
            status, lines, log = self.probe(os.path.join(private, "start_probe"), config, LOCPATH=loc,
                                            **env)
            self.assertEqual(status, 0, log)
            self.assertEqual([l for l in lines if not l.startswith(("title", "menu"))], texts)
            self.assertEqual([l[len("menu: "):] for l in lines if l.startswith("menu: ")], menu)
            with open(os.path.join(config, "ostrelfsp.conf"), "rb") as f:
                self.assertEqual(f.read(), b"\0\0\0\0")

        # The tool on the PATH finds the same catalogs, in the program's private folder.
        pipe = os.path.join(self.make_dir(), "ostrelfsp.conf")
        os.mkfifo(pipe)
        for env, said in [({"LANG": "de_DE.UTF-8"}, "%s kann nicht gelesen werden: sie ist eine benannte Pipe" % pipe),
                          ({"LC_ALL": "C"}, "%s cannot be read: it is a named pipe" % pipe)]:
            result = subprocess.run([os.path.join(stage, "bin", "revideved-cli"), "show", "--file", pipe],
                                    env=self.xserver.env(LOCPATH=loc, **env), capture_output=True,
                                    timeout=60)
            self.assertEqual(result.returncode, 3, result.stderr)
            self.assertIn(said, result.stderr.decode("utf-8"))


if __name__ == "__main__":
    unittest.main()
