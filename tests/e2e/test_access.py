"""The window as a screen reader finds it: through the accessibility bus (AT-SPI), on a private
session bus of the test's own, the names of the buttons, the list's rows and the sheet's settings
with their values and states, the events that announce a move, edits made through the readers'
own interfaces reaching the file, refusals and the bar announced. Under a window manager only:
without one the window has no keyboard focus.

The looking is done by access_session.py, run with the system's python3, which has pyatspi."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

from testkit.conffile import THREE_GROUPS, file, record
from testkit.harness import BUILD, CONFIG, CONFIG_DIR, PROGRAM, XTestCase, locales

WM_CLOSE = os.path.join(BUILD, "tests", "wm_close")
SESSION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "access_session.py")
ORCA_SESSION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "orca_session.py")
SYSTEM_PYTHON = "/usr/bin/python3"
ROWS = ["Ostrel Fax 0", "Ostrel Fax 1 - 4", "Ostrel Fax 5 - 6"]


@unittest.skipUnless(os.environ.get("REVIDEVED_WM"), "keyboard focus needs a window manager")
class ScreenReader(XTestCase):
    def setUp(self):
        shutil.rmtree(CONFIG_DIR, True)
        os.makedirs(CONFIG_DIR)
        with open(CONFIG, "wb") as f:
            f.write(THREE_GROUPS)

    def session(self, scenario, **extra):
        """Runs one scenario on the real program; what it found, as a dict."""
        env = self.xserver.env(**{"LC_ALL": "C", **extra})
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        done = subprocess.run(["dbus-run-session", "--", SYSTEM_PYTHON, SESSION, scenario, PROGRAM,
                               WM_CLOSE], env=env, capture_output=True, text=True, timeout=180)
        lines = [line for line in done.stdout.splitlines() if line.startswith("{")]
        self.assertEqual(done.returncode, 0, done.stderr[-3000:])
        self.assertTrue(lines, done.stderr[-3000:])
        return json.loads(lines[-1])

    def assertRows(self, rows, selected):
        self.assertEqual([r["name"] for r in rows], ROWS)
        for i, row in enumerate(rows):
            with self.subTest(row=row["name"]):
                self.assertEqual(row["role"], "list item")
                self.assertEqual(row["selected"], i == selected)
                self.assertEqual(row["focused"], i == selected)

    def test_typed_text_is_kept_as_typed_and_refused_in_words(self):
        """In Controller, typed and confirmed with Enter: the editor shows the text as typed; a
        whole number (digits after a + or - or none) is taken, anything else is refused in words
        below the sheet, beeped, and stays in the editor as typed. A refused value dropped by a
        click on another group is explained too."""
        not_a_number = 'The value typed for "Controller" was not taken: it is not a whole number.'
        outside = 'The value typed for "Controller" was not taken: it is outside the range 1\u201332.'
        cases = [("2.5", not_a_number, 1), ("abc", not_a_number, 1), ("7x.,-9", not_a_number, 1),
                 (" 7", not_a_number, 1), ("-", not_a_number, 1), ("7-9", not_a_number, 1),
                 ("q", not_a_number, 1), ("-5", outside, 1), ("+7", None, 7), ("2.5", not_a_number, 7)]
        found = self.session("typing", LC_ALL="C", REVIDEVED_REFUSED_WORDS="not taken",
                             REVIDEVED_TYPING=json.dumps([c[0] for c in cases]))
        for (typed, reason, controller), seen in zip(cases, found["typed"]):
            with self.subTest(typed=typed):
                self.assertEqual(seen["shown"], typed)
                self.assertEqual(seen["reason"], reason)
                self.assertEqual(seen["controller"], controller)
                self.assertEqual(seen["open"], reason is not None)
                if reason:
                    self.assertEqual(seen["after"], typed)
        self.assertEqual(len(found["typed"]), len(cases))
        self.assertEqual(found["clicked"], {"reason": outside, "controller": 2})
        self.assertEqual(found["status"], 0)
        with open(CONFIG, "rb") as f:
            self.assertEqual(f.read(), file(record(7, 1, False, b"0301234", (b"11", b"12")),
                                            record(2, 4, True, b"0309999"), record(3, 2, False, b"", (b"77",))))

    def test_a_decimal_comma_is_kept_as_typed_and_refused_in_german(self):
        found = self.session("typing", LC_ALL="de_DE.UTF-8", LOCPATH=locales(),
                             REVIDEVED_SHEET_NAME="Einstellungen", REVIDEVED_REFUSED_WORDS="nicht übernommen",
                             REVIDEVED_TYPING=json.dumps(["2,5"]))
        self.assertEqual(found["typed"][0]["shown"], "2,5")
        self.assertEqual(found["typed"][0]["after"], "2,5")
        self.assertEqual(found["typed"][0]["reason"],
                         "Der eingegebene Wert für \u201eController\u201c wurde nicht übernommen: er ist keine ganze Zahl.")
        self.assertEqual(found["typed"][0]["controller"], 1)

    def test_start(self):
        found = self.session("start")
        self.assertEqual(found["buttons"], ["Add entry", "Delete entry", "Move up", "Move down"])
        self.assertEqual(found["list"]["name"], "Line groups")
        self.assertEqual(found["list"]["role"], "list box")
        self.assertTrue(found["list"]["focused"])
        self.assertRows(found["rows"], 0)
        self.assertEqual(found["list_selected"], ["Ostrel Fax 0"])

    def assertStacked(self, outer, boxes):
        """Each box inside the outer one, below the one before it, none empty."""
        for i, (x, y, width, height) in enumerate(boxes):
            with self.subTest(box=i):
                self.assertGreater(width, 0)
                self.assertGreater(height, 0)
                self.assertGreaterEqual(x, outer[0])
                self.assertGreaterEqual(y, outer[1])
                self.assertLessEqual(y + height, outer[1] + outer[3])
                if i:
                    self.assertGreaterEqual(y, boxes[i - 1][1] + boxes[i - 1][3])

    def test_where_rows_and_settings_are(self):
        found = self.session("start")
        self.assertStacked(found["list_extents"], found["row_extents"])
        self.assertStacked(found["sheet_extents"], found["setting_extents"])

    def test_rows_added_and_deleted(self):
        found = self.session("add-delete")
        self.assertEqual([r["name"] for r in found["added"]], ROWS + ["Ostrel Fax 7"])
        self.assertEqual([r["selected"] for r in found["added"]], [False, False, False, True])
        self.assertIn(("object:children-changed:add", "Line groups"),
                      [(e["type"], e["source"]) for e in found["add_events"]])
        self.assertIn(("object:state-changed:focused", "Ostrel Fax 7", 1),
                      [(e["type"], e["source"], e["detail1"]) for e in found["add_events"]])
        # The third group gone: the new one, now the third row, is relabelled and selected.
        self.assertEqual([r["name"] for r in found["deleted"]], ROWS[:2] + ["Ostrel Fax 5"])
        self.assertEqual([r["selected"] for r in found["deleted"]], [False, False, True])
        types = [e["type"] for e in found["delete_events"]]
        self.assertIn("object:children-changed:remove", types)
        self.assertIn("object:property-change:accessible-name", types)

    def test_a_deletion_names_the_row_now_current_and_an_undo_says_what_it_did(self):
        found = self.session("undo")
        focused = [e for e in found["delete_events"] if e["type"] == "object:state-changed:focused" and e["detail1"]]
        self.assertEqual([e["source"] for e in focused][-1:], ["Ostrel Fax 1 - 2"])
        self.assertIn(("object:children-changed:add", "Line groups"),
                      [(e["type"], e["source"]) for e in found["delete_events"]])
        self.assertEqual(found["undo_said"], ["Undone: Delete entry. Current group: Ostrel Fax 1 - 4."])
        self.assertRows(found["rows_after_undo"], 1)
        self.assertEqual(found["redo_said"], ["Redone: Delete entry. Current group: Ostrel Fax 1 - 2."])
        # Nothing was left changed but the redone deletion.
        with open(CONFIG, "rb") as f:
            self.assertEqual(f.read(), file(record(1, 1, False, b"0301234", (b"11", b"12")),
                                            record(3, 2, False, b"", (b"77",))))

    def test_selecting_a_row_through_the_list(self):
        found = self.session("select")
        self.assertEqual([r["selected"] for r in found["rows"]], [False, False, True])
        settings = {s["name"]: s for s in found["settings"]}
        self.assertEqual(settings["Controller"]["value"], 3)
        self.assertEqual(settings["Incoming numbers"]["text"], '"77"')

    def test_down_selects_and_announces_the_next_row(self):
        found = self.session("down")
        self.assertRows(found["rows"], 1)
        events = [(e["type"], e["source"], e["detail1"]) for e in found["events"]]
        self.assertIn(("object:state-changed:selected", "Ostrel Fax 1 - 4", 1), events)
        self.assertIn(("object:state-changed:selected", "Ostrel Fax 0", 0), events)
        self.assertIn(("object:state-changed:focused", "Ostrel Fax 1 - 4", 1), events)
        self.assertIn(("object:active-descendant-changed", "Line groups", 1), events)
        # The sheet now shows the second group, and says so.
        changed = {(e["source"], e["text"]) for e in found["events"]
                   if e["type"] == "object:property-change:accessible-description"}
        self.assertLessEqual({("Controller", "2"), ("Lines", "4"), ("Outgoing number", "0309999")}, changed)

    def test_sheet_settings(self):
        found = self.session("sheet")
        settings = {s["name"]: s for s in found["settings"]}
        cases = [
            # name, role, description, further values
            ("Settings", "heading", "", {}),
            ("Controller", "spin button", "1", {"value": 1, "min": 1, "max": 32}),
            ("Lines", "spin button", "1", {"value": 1, "min": 1, "max": 30}),
            ("CLIP", "check box", "False", {"checked": False}),
            ("Outgoing number", "entry", "0301234", {"text": "0301234", "line": "0301234"}),
            ("Incoming numbers", "entry", '"11" "12"', {"text": '"11" "12"', "line": '"11" "12"'}),
        ]
        self.assertEqual([s["name"] for s in found["settings"]][:len(cases)], [c[0] for c in cases])
        for name, role, description, values in cases:
            with self.subTest(setting=name):
                self.assertEqual(settings[name]["role"], role)
                self.assertEqual(settings[name]["description"], description)
                for key, value in values.items():
                    self.assertEqual(settings[name][key], value, key)
        self.assertEqual(found["arrivals"], ["Settings", "Controller", "Lines"])

    def test_edits_through_the_readers_interfaces_reach_the_file(self):
        found = self.session("edit")
        self.assertEqual(found["rows_after_edit"], ["Ostrel Fax 0 - 2", "Ostrel Fax 3 - 6", "Ostrel Fax 7 - 8"])
        settings = {s["name"]: s for s in found["settings_after_edit"] if s["role"] != "text"}
        self.assertEqual(settings["Lines"]["value"], 3)
        self.assertEqual(settings["Lines"]["description"], "3")
        self.assertTrue(settings["CLIP"]["checked"])
        self.assertEqual(settings["Outgoing number"]["text"], "0405")
        self.assertEqual(found["status"], 0)
        with open(CONFIG, "rb") as f:
            self.assertEqual(f.read(), file(record(1, 3, True, b"0405", (b"11", b"12")),
                                            record(2, 4, True, b"0309999"),
                                            record(3, 2, False, b"", (b"77",))))

    def test_refusals_are_announced(self):
        found = self.session("refuse")
        # Set from outside: refused before the sheet takes it, the value unchanged.
        self.assertEqual([(a["source"], a["text"]) for a in found["announcements"]],
                         [("Controller", "Controller: The value was not accepted.")])
        self.assertEqual(found["controller_after"]["value"], 1)
        # Typed into the open editor, which is named with its setting.
        self.assertEqual(found["editor"]["name"], "Lines")
        self.assertEqual(found["editor"]["description"], "")
        # With the reason, as the line below the sheet shows it.
        reason = 'The value typed for "Lines" was not taken: it is outside the range 1\u201330.'
        self.assertEqual([(a["source"], a["text"]) for a in found["editor_announcements"]], [("Lines", reason)])
        self.assertEqual(found["editor_after"]["description"], reason)
        self.assertEqual(found["refusal_line"], reason)
        with open(CONFIG, "rb") as f:
            self.assertEqual(f.read(), THREE_GROUPS)

    def test_the_numbers_dialog_is_read(self):
        found = self.session("numbers")
        # A dialog, as readers say it, not a frame.
        self.assertEqual((found["dialog"]["name"], found["dialog"]["role"]), ("Incoming numbers", "dialog"))
        # The system's own list, named, with each number in the sheet's quoted form.
        self.assertEqual(found["numbers"]["name"], "Incoming numbers")
        self.assertTrue(found["numbers"]["focused"])
        self.assertEqual(found["number_rows"], ['"11"', '"12"'])
        self.assertEqual((found["entry"]["name"], found["entry"]["text"]), ("Number", "11"))
        self.assertIn("2 numbers", found["labels"])
        # Escape in the entry gives the number back, and the focus to the list.
        self.assertEqual(found["entry_after_escape"]["text"], "11")
        self.assertEqual(found["number_rows_after_escape"], ['"11"', '"12"'])
        with open(CONFIG, "rb") as f:
            self.assertEqual(f.read(), THREE_GROUPS)

    def test_a_failed_close_is_an_alert(self):
        os.remove(CONFIG)
        os.mkdir(CONFIG)  # the file's path taken by a folder: the save fails
        found = self.session("notice")
        self.assertEqual(found["alert"]["role"], "alert")
        self.assertIn("could not be saved", found["alert"]["name"])
        self.assertIn(CONFIG, found["alert"]["name"])
        # Said once, as it shows: as an alert, with its text.
        self.assertIn(("object:state-changed:showing", found["alert"]["name"], 1),
                      [(e["type"], e["source"], e["detail1"]) for e in found["alert_events"]])
        self.assertEqual(found["announcements"], [])
        shown = [name for name, showing in found["alert_buttons"] if showing]
        self.assertTrue(shown, found["alert_buttons"])
        self.assertEqual(set(name for name, _ in found["alert_buttons"]), {"Hide message"})
        # The second close, with nothing changed, gives up.
        self.assertEqual(found["status"], 1)


    def test_a_damaged_or_replaced_file_and_the_backup_the_save_kept_are_alerts(self):
        """The damaged file's bar at the start, and the bar of the close whose save kept a version
        beside the file, are read as alerts, with their whole text; the next close ends."""
        theirs = os.path.join(self.make_dir(), "theirs")
        with open(theirs, "wb") as f:
            f.write(file(record(9, 1, False, b"09")))
        cases = [("damaged", THREE_GROUPS + b"\1", {"KEPT_DAMAGED": "1"},
                  "Its damaged original content is kept as %s.bak." % CONFIG),
                 ("replaced", THREE_GROUPS, {"KEPT_THEIRS": theirs, "KEPT_CONFIG": CONFIG},
                  "Another program had changed it since this window opened; its version is kept as %s.bak." % CONFIG)]
        for name, content, env, kept in cases:
            with self.subTest(name):
                for leftover in (CONFIG, CONFIG + ".bak"):
                    if os.path.exists(leftover):
                        os.remove(leftover)
                with open(CONFIG, "wb") as f:
                    f.write(content)
                found = self.session("kept", **env)
                if "KEPT_DAMAGED" in env:
                    self.assertEqual(found["alert_at_start"]["role"], "alert")
                    self.assertEqual(found["alert_at_start"]["name"].replace("\n", " "),
                                     "The configuration file %s is damaged: 3 line groups were read; the rest of the "
                                     "file, from byte %d of %d, is damaged and not shown. Its original content is kept "
                                     "beside it at the first save; this bar then says under which name."
                                     % (CONFIG, len(THREE_GROUPS), len(content)))
                self.assertEqual(found["alert"]["role"], "alert")
                self.assertEqual(found["alert"]["name"].replace("\n", " "),
                                 "The configuration file %s was saved. %s Close the window again to end the program."
                                 % (CONFIG, kept))
                self.assertEqual(found["status"], 0)
                with open(CONFIG + ".bak", "rb") as f:
                    self.assertEqual(f.read(), content if "KEPT_DAMAGED" in env else file(record(9, 1, False, b"09")))
                with open(CONFIG, "rb") as f:
                    self.assertEqual(f.read(), THREE_GROUPS)

    def orca(self, steps, **env):
        """What Orca itself said at each step: {step: [utterance, ...]}."""
        env = self.xserver.env(**env)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        done = subprocess.run(["dbus-run-session", "--", SYSTEM_PYTHON, ORCA_SESSION, PROGRAM, json.dumps(steps)],
                              env=env, capture_output=True, text=True, timeout=300)
        lines = [line for line in done.stdout.splitlines() if line.startswith("{")]
        self.assertTrue(lines, done.stderr[-3000:])
        said = json.loads(lines[-1])
        self.assertEqual(done.returncode, 0, "%s\n%s" % (done.stderr[-2000:], json.dumps(said, indent=1)))
        return said

    def test_the_tests_orca_leaves_the_users_other_orcas_running(self):
        # A person's Orca, as the system's process list names it, beside the test's.
        folder = tempfile.mkdtemp()
        os.symlink(shutil.which("sleep"), os.path.join(folder, "orca"))
        persons = subprocess.Popen([os.path.join(folder, "orca"), "300"])
        try:
            said = self.orca([["start", [], "Ostrel Fax 0"]], LC_ALL="C")
            self.assertTrue(any("Ostrel Fax 0" in u for u in said["start"]), said)
            self.assertIsNone(persons.poll(), "the other Orca was ended")
        finally:
            persons.kill()
            persons.wait()
            shutil.rmtree(folder)

    def test_orca_names_the_group_after_every_command_and_says_why_a_value_is_refused(self):
        cases = [
            ("English", {"LC_ALL": "C"},
             ["Ostrel Fax 1 - 4", "Ostrel Fax 1 - 2", "Undone: Delete entry.", "Redone: Delete entry.",
              "Ostrel Fax 3 - 4", 'The value typed for "Controller" was not taken: it is outside the range 1\u201332.',
              "Current group: Ostrel Fax 1 - 2."]),
            ("German", {"LC_ALL": "de_DE.UTF-8", "LOCPATH": locales()},
             ["Ostrel Fax 1 - 4", "Ostrel Fax 1 - 2", "Rückgängig gemacht: Eintrag löschen.",
              "Wiederholt: Eintrag löschen.", "Ostrel Fax 3 - 4",
              "Der eingegebene Wert für \u201eController\u201c wurde nicht übernommen: er liegt außerhalb des Bereichs 1\u201332.",
              "Aktuelle Gruppe: Ostrel Fax 1 - 2."]),
        ]
        for language, env, words in cases:
            with self.subTest(language):
                shutil.rmtree(CONFIG_DIR, True)
                os.makedirs(CONFIG_DIR)
                with open(CONFIG, "wb") as f:
                    f.write(THREE_GROUPS)
                steps = [["start", [], "Ostrel Fax 0"],
                         ["down", ["Down"], words[0]],
                         # The current row's index stays: the group now at it is named all the same.
                         ["delete", ["Delete"], words[1]],
                         ["undo", ["ctrl+z"], words[2]],
                         ["redo", ["ctrl+y"], words[3]],
                         ["copy", ["ctrl+d"], words[4]],
                         ["refused", ["Tab", "Return", "ctrl+a", "type:40", "Return"], words[5]],
                         # Delete from its button, where the list's row is not what has the focus.
                         ["button", ["Escape", "shift+Tab", "shift+Tab", "shift+Tab", "space"], words[6]]]
                said = self.orca(steps, **env)
                # After the undo, the group it brought back is named, and is current.
                self.assertTrue(any(words[0] in u for u in said["undo"]), said["undo"])
                self.assertTrue(any(words[2] in u and words[0] in u for u in said["undo"]), said["undo"])

    def test_orca_reads_the_numbers_dialog_its_list_and_each_number(self):
        steps = [["start", [], "Ostrel Fax 0"],
                 ["sheet", ["Tab"], "Controller"],
                 ["lines", ["Down"], "Lines"],
                 ["clip", ["Down"], "CLIP"],
                 ["outgoing", ["Down"], "Outgoing number"],
                 ["incoming", ["Down"], "Incoming numbers"],
                 # The dialog by its name, its list by its name with how many numbers it holds
                 # (GTK's list is a table of one column), and the number the list has the focus on.
                 ["F4", ["F4"], '"11"'],
                 ["down", ["Down"], '"12"'],
                 # Each number as the focus moves to it.
                 ["up", ["Up"], '"11"']]
        said = self.orca(steps, LC_ALL="C")
        spoken = " ".join(said["F4"])
        for words in ("Incoming numbers dialog", "Incoming numbers.", "2 rows", '"11"'):
            self.assertIn(words, spoken, said)
        with open(CONFIG, "rb") as f:
            self.assertEqual(f.read(), THREE_GROUPS)

    def fresh_file(self):
        shutil.rmtree(CONFIG_DIR, True)
        os.makedirs(CONFIG_DIR)
        with open(CONFIG, "wb") as f:
            f.write(THREE_GROUPS)

    def test_orca_hears_what_each_command_did_and_the_group_now_current(self):
        cases = [
            ("English", {"LC_ALL": "C"},
             ["Deleted: Ostrel Fax 1 - 4. Current group: Ostrel Fax 1 - 2. 2 groups.",
              "Duplicated: Ostrel Fax 1 - 2. Current group: Ostrel Fax 3 - 4. 3 groups.",
              "Moved up: Ostrel Fax 3 - 4. Current group: Ostrel Fax 1 - 2. 3 groups.",
              "Moved down: Ostrel Fax 1 - 2. Current group: Ostrel Fax 3 - 4. 3 groups.",
              "Group added. Current group: Ostrel Fax 5. 4 groups.",
              "All changes discarded. Current group: Ostrel Fax 5 - 6. 3 groups."],
             "h"),
            ("German", {"LC_ALL": "de_DE.UTF-8", "LOCPATH": locales()},
             ["Gelöscht: Ostrel Fax 1 - 4. Aktuelle Gruppe: Ostrel Fax 1 - 2. 2 Gruppen.",
              "Dupliziert: Ostrel Fax 1 - 2. Aktuelle Gruppe: Ostrel Fax 3 - 4. 3 Gruppen.",
              "Nach oben verschoben: Ostrel Fax 3 - 4. Aktuelle Gruppe: Ostrel Fax 1 - 2. 3 Gruppen.",
              "Nach unten verschoben: Ostrel Fax 1 - 2. Aktuelle Gruppe: Ostrel Fax 3 - 4. 3 Gruppen.",
              "Gruppe hinzugefügt. Aktuelle Gruppe: Ostrel Fax 5. 4 Gruppen.",
              "Alle Änderungen verworfen. Aktuelle Gruppe: Ostrel Fax 5 - 6. 3 Gruppen."],
             "v"),
        ]
        for language, env, words, discard in cases:
            with self.subTest(language):
                self.fresh_file()
                # The deleted group's label is said: the row now current sounds like it, its lines
                # being one fewer.
                steps = [["start", [], "Ostrel Fax 0"],
                         ["down", ["Down"], "Ostrel Fax 1 - 4"],
                         ["delete", ["Delete"], words[0]],
                         ["copy", ["ctrl+d"], words[1]],
                         ["up", ["alt+Up"], words[2]],
                         ["down again", ["alt+Down"], words[3]],
                         ["add", ["ctrl+n"], words[4]],
                         # The fourth row current: discarding keeps the row, the last of three now.
                         ["discard", ["shift+F10", discard], words[5]]]
                self.orca(steps, **env)

    def test_orca_hears_clip_toggled_with_space_and_read_with_its_value_in_its_editor(self):
        cases = [
            ("English", {"LC_ALL": "C"}, ["CLIP", "checked", 'Undone: Change "CLIP".',
                                          "CLIP combo box", "False", "True", "False"]),
            ("German", {"LC_ALL": "de_DE.UTF-8", "LOCPATH": locales()},
             ["CLIP", "ausgewählt", "Rückgängig gemacht: \u201eCLIP\u201c ändern.", "CLIP Kombinationsfeld",
              "Falsch", "Wahr", "Falsch"]),
        ]
        for language, env, words in cases:
            with self.subTest(language):
                self.fresh_file()
                steps = [["start", [], "Ostrel Fax 0"],
                         ["sheet", ["Tab"], "Controller"],
                         ["clip", ["Down", "Down"], words[0]],
                         # Space toggles it as a check box, which is how it is read, and once.
                         ["space", ["space"], words[1]],
                         ["undo", ["ctrl+z"], words[2]],
                         # Its editor by its name, its role and the value it holds, and each value
                         # that Up or Down picks.
                         ["editor", ["Return"], words[4]],
                         ["down", ["Down"], words[5]],
                         ["up", ["Up"], words[6]]]
                said = self.orca(steps, **env)
                self.assertTrue(any(words[3] in u for u in said["editor"]), said["editor"])
                self.assertFalse(any("anel" in u for u in said["editor"]), said["editor"])

    def test_orca_in_the_numbers_dialog_ctrl_n_and_the_access_keys_act_and_each_add_is_said(self):
        cases = [
            ("English", {"LC_ALL": "C"}, "Incoming numbers", 'New number in the entry "Number".',
             {"add": "alt+a", "remove": "alt+r", "up": "alt+u", "down": "alt+w", "ok": "alt+o"}),
            ("German", {"LC_ALL": "de_DE.UTF-8", "LOCPATH": locales()}, "Eingehende Rufnummern",
             "Neue Rufnummer im Feld \u201eRufnummer\u201c.",
             {"add": "alt+h", "remove": "alt+e", "up": "alt+b", "down": "alt+u", "ok": "alt+o"}),
        ]
        for language, env, setting, added, keys in cases:
            with self.subTest(language):
                self.fresh_file()
                # A button pressed with its access key acts a moment later: each step waits for what
                # it did to be said.
                steps = [["start", [], "Ostrel Fax 0"],
                         ["sheet", ["Tab"], "Controller"],
                         ["incoming", ["Down", "Down", "Down", "Down"], setting],
                         ["F4", ["F4"], '"11"'],
                         ["ctrl+n", ["ctrl+n"], added],
                         ["five", ["type:5", "Return"], '"5"'],
                         # The second time, with the entry emptied of the number before.
                         ["ctrl+n again", ["ctrl+n"], added],
                         ["six", ["type:6", "Return"], '"6"'],
                         ["add", [keys["add"]], added],
                         ["nothing typed", ["Escape"], '"6"'],
                         ["remove", [keys["remove"]], '"5"'],
                         ["up", [keys["up"]], '"5"'],
                         ["up again", [keys["up"]], '"5"'],
                         ["down", [keys["down"]], '"5"'],
                         ["ok", [keys["ok"]], '"11" "5" "12"']]
                self.orca(steps, **env)


if __name__ == "__main__":
    unittest.main()
