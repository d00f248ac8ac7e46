"""What Windows screen readers get from the real program's window through MSAA, asked by another
process as Narrator and NVDA ask: the picture buttons' names, the sheet's settings with their names,
values, roles and states, and the bar's close button."""
import contextlib
import json
import os
import subprocess
import threading
import unittest

from testkit import wine
from testkit.wine import BUILD, CONF, WineProgram, wait_for

from testkit import conffile

PROGRAM = os.path.join(BUILD, "revideved.exe")
CLIENT = os.path.join(BUILD, "tests", "windows", "msaa_client.exe")

ROLE_PUSHBUTTON, ROLE_LIST, ROLE_LISTITEM, ROLE_CHECKBUTTON, ROLE_TEXT = 0x2B, 0x21, 0x22, 0x2C, 0x2A
STATE_SELECTED, STATE_FOCUSED, STATE_CHECKED = 0x2, 0x4, 0x10
STATE_INVISIBLE, STATE_FOCUSABLE, STATE_SELECTABLE = 0x8000, 0x100000, 0x200000
EVENT_FOCUS, EVENT_SELECTION, EVENT_VALUECHANGE, EVENT_ALERT = 0x8005, 0x8006, 0x800E, 0x0002
ROLE_ALERT, ROLE_DIALOG = 0x08, 0x12

GROUPS = conffile.file(conffile.record(3, 1, False, b"0301234", (b"11", b"12")),
                       conffile.record(7, 4, True, b"0309999"),
                       conffile.record(12, 2, False, b"", (b"77",)))

# Label, role, description of each setting, in the sheet's order.
SETTINGS = {
    "de_DE.UTF-8": [("Controller", ROLE_LISTITEM, "1\u201332"), ("Leitungen", ROLE_LISTITEM, "1\u201330"),
                    ("CLIP", ROLE_CHECKBUTTON, ""), ("Abgehende Rufnummer", ROLE_LISTITEM, ""),
                    ("Eingehende Rufnummern", ROLE_LISTITEM, "")],
    "pl_PL.UTF-8": [("Controller", ROLE_LISTITEM, "1\u201332"), ("Lines", ROLE_LISTITEM, "1\u201330"),
                    ("CLIP", ROLE_CHECKBUTTON, ""), ("Outgoing number", ROLE_LISTITEM, ""),
                    ("Incoming numbers", ROLE_LISTITEM, "")],
}
BUTTONS = {
    "de_DE.UTF-8": ["Eintrag hinzufügen", "Eintrag löschen", "Nach oben", "Nach unten"],
    "pl_PL.UTF-8": ["Add entry", "Delete entry", "Move up", "Move down"],
}
SHEET = {"de_DE.UTF-8": "Einstellungen", "pl_PL.UTF-8": "Settings"}
CLOSE = {"de_DE.UTF-8": "Meldung ausblenden", "pl_PL.UTF-8": "Hide message"}
# A Polish system gets the English words: the program has no Polish catalog.
# What each group's values read as, and whether CLIP is checked.
VALUES = {
    "de_DE.UTF-8": [(["3", "1", "Falsch", "0301234", '"11" "12"'], False),
                    (["7", "4", "Wahr", "0309999", ""], True),
                    (["12", "2", "Falsch", "", '"77"'], False)],
    "pl_PL.UTF-8": [(["3", "1", "False", "0301234", '"11" "12"'], False),
                    (["7", "4", "True", "0309999", ""], True)],
}


class Msaa(wine.WineTestCase):
    shared = True  # every test ends the programs it starts

    @contextlib.contextmanager
    def running(self, lang, groups=GROUPS):
        """The program on the prepared file, ended when the block is left, even by a failure: the
        client asks the first window of its title that it finds."""
        with open(CONF, "wb") as f:
            f.write(groups)
        editor = WineProgram(self.xserver, PROGRAM, LANG=lang, LOCPATH=self.locpath)
        try:
            yield editor
            self.assertEqual(editor.close(), 0, editor.stderr())
        finally:
            editor.kill()

    def ask(self, *args, lang):
        """Every child window's accessible object, as the client saw it."""
        result = wine.wine(self.xserver, CLIENT, *args, LANG=lang, LOCPATH=self.locpath)
        self.assertEqual(result.returncode, 0, result.stderr)
        objects = [json.loads(line) for line in result.stdout.splitlines() if line.startswith("{")]
        self.assertTrue(objects, result.stdout + result.stderr)
        return objects

    def sheet(self, objects):
        found = [o for o in objects if o.get("role") == ROLE_LIST and o.get("children")]
        self.assertEqual(len(found), 1, json.dumps(objects, indent=1, ensure_ascii=False))
        return found[0]

    def assertValues(self, sheet, lang, group):
        values, checked = VALUES[lang][group]
        # An empty text comes across as no text at all.
        self.assertEqual([c["value"] or "" for c in sheet["children"]], values)
        self.assertEqual(bool(sheet["children"][2]["state"] & STATE_CHECKED), checked)

    def watch(self, lang):
        """What the program announces, as the client hears it, until the window is gone."""
        client = subprocess.Popen([wine.WINE_RUN, CLIENT, "--watch"],
                                  env=wine.wine_env(self.xserver, LANG=lang, LOCPATH=self.locpath),
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, errors="replace")
        lines = []
        threading.Thread(target=lambda: lines.extend(client.stdout), daemon=True).start()

        def stop():
            client.kill()
            client.wait()
            client.stdout.close()
        self.addCleanup(stop)
        wait_for(lambda: "ready\n" in lines, 60, "the client listening")
        return lambda: [json.loads(line) for line in list(lines) if line.startswith("{")]

    def announced(self, events, kind, hwnd, child, **properties):
        """Waits until the window announced the element, as it then reads."""
        def found():
            return [e for e in events() if e["event"] == kind and e["hwnd"] == hwnd and e["child"] == child and
                    all((e.get(k) or "") == v for k, v in properties.items())]
        try:
            wait_for(found, 15, "the announcement")
        except AssertionError:
            self.fail("not announced: %s %s %s; heard %s" % (hex(kind), child, properties, events()))

    def into_sheet(self, editor, lang, setting=1, y=200):
        """Clicks into the window (Wine gives it the keyboard then, as Windows does) and tabs from the
        list into the sheet, onto the setting; pressed again if Wine had not yet taken the click in."""
        wine.xdo(editor.env, "mousemove", "--window", editor.window, "40", str(y))
        wine.xdo(editor.env, "click", "1")
        for attempt in range(2):
            editor.key("Tab")
            try:
                self.focus_on(setting, lang)
                return
            except AssertionError:
                if attempt == 1:
                    raise

    def focus_on(self, setting, lang):
        """Waits until the sheet's focus is on the setting (1 for the first)."""
        wait_for(lambda: self.sheet(self.ask(lang=lang))["focus"] == setting, 10, "the sheet's focus")

    def fields(self, lang):
        """The fields open in the sheet's rows that have the keyboard."""
        return [o for o in self.ask(lang=lang) if o["class"] == "Edit" and o["visible"] and
                o["state"] & STATE_FOCUSED]

    def field(self, lang, value=None):
        """Waits for the field opened in a row, holding the value where one is given: what was typed
        into it, before the key that confirms it."""
        def found():
            found = self.fields(lang)
            return found if found and (value is None or [f["value"] or "" for f in found] == [value]) else None
        try:
            return wait_for(found, 15, "the field")
        except AssertionError:
            self.fail("no field holding %r; open: %s" % (value, self.fields(lang)))

    def field_closed(self, lang):
        wait_for(lambda: not self.fields(lang), 15, "the field to close")

    def moved(self, before, lang):
        sheet = self.sheet(self.ask(lang=lang))
        return sheet if [c["value"] for c in sheet["children"]] != before else None

    def test_the_picture_buttons_are_named_by_their_tooltips(self):
        for lang in BUTTONS:
            with self.subTest(lang):
                with self.running(lang):
                    objects = self.ask(lang=lang)
                    buttons = [o for o in objects if o["class"] == "Button" and o.get("visible")]
                    self.assertEqual([(b["name"], b["role"]) for b in buttons],
                                     [(name, ROLE_PUSHBUTTON) for name in BUTTONS[lang]],
                                     json.dumps(objects, indent=1, ensure_ascii=False))

    def test_no_button_is_without_a_name(self):
        # Hidden ones too: a screen reader may walk them.
        lang = "de_DE.UTF-8"
        with self.running(lang):
            objects = self.ask(lang=lang)
            buttons = [o for o in objects if o["class"] == "Button"]
            self.assertTrue(buttons)
            self.assertEqual([b for b in buttons if not b.get("name")], [],
                             json.dumps(objects, indent=1, ensure_ascii=False))

    def test_the_bars_close_button_is_named_where_the_bar_says_why_a_close_is_held(self):
        for lang in CLOSE:
            with self.subTest(lang):
                self.hold_a_close(lang)

    def hold_a_close(self, lang, then=None):
        with self.running(lang) as editor:
            self.ask("--select", "1", lang=lang)
            self.into_sheet(editor, lang)                            # on Controller
            # A value its range refuses, still open in the sheet, holds the first close.
            editor.key("Return")
            self.field(lang)
            editor.key("End", "BackSpace", "BackSpace", "4", "0")
            self.field(lang, "40")
            wine.send_delete_window(editor.env["DISPLAY"], int(editor.window))

            def shown():
                # A client run that fails while the window lays itself out for the bar says nothing of
                # the bar: it is asked again.
                result = wine.wine(self.xserver, CLIENT, LANG=lang, LOCPATH=self.locpath)
                if result.returncode != 0:
                    return None
                objects = [json.loads(line) for line in result.stdout.splitlines() if line.startswith("{")]
                found = [o for o in objects if o["class"] == "Button" and o.get("visible") and
                         o.get("name") == CLOSE[lang]]
                return found or None
            closer = wait_for(shown, 30, "the bar")
            self.assertEqual([c["role"] for c in closer], [ROLE_PUSHBUTTON])
            if then:
                then(editor)

    def test_the_bar_grows_the_window_by_its_lines_and_leaves_the_list_its_height(self):
        lang = "de_DE.UTF-8"

        def measured(editor):
            def laid_out():
                objects = self.ask(lang=lang)
                # The bar's, above the controls; the line below the sheet says the same first words.
                texts = [o for o in objects if o["class"] == "Static" and o.get("visible") and
                         "Berichtigen" in o["text"]]
                return (objects, texts[0]) if texts else None
            objects, text = wait_for(laid_out, 30, "the bar's text")
            shown_as = json.dumps(objects, indent=1, ensure_ascii=False)
            frame = objects[0]["rect"]
            rows = [o for o in objects if o["class"] == "SysListView32"][0]["rect"]
            # The list keeps its least height, 100 at this scale, and lies whole in the window, below
            # the bar's every line.
            self.assertGreaterEqual(rows[3] - rows[1], 100, shown_as)
            self.assertLessEqual(rows[3], frame[3], shown_as)
            self.assertGreaterEqual(rows[1], text["rect"][3], shown_as)
            lines = text["text"].count("\n") + 1
            self.assertGreaterEqual(lines, 3, shown_as)
            # Tall enough for all its lines: not one line of them, cut.
            self.assertGreaterEqual(text["rect"][3] - text["rect"][1], lines * 12, shown_as)
            folder = os.path.join(BUILD, "screenshots")
            os.makedirs(folder, exist_ok=True)
            editor.screenshot(os.path.join(folder, "windows-bar.png"))
        self.hold_a_close(lang, measured)

    def test_the_numbers_dialog_names_its_list_and_entry(self):
        lang = "de_DE.UTF-8"
        title = "Eingehende Rufnummern"
        with self.running(lang) as editor:
            self.into_sheet(editor, lang, y=150)                     # into the sheet: Controller
            for setting in (2, 3, 4, 5):                             # to the incoming numbers
                editor.key("Down")
                self.focus_on(setting, lang)
            editor.key("F4")                                         # their dialog
            dialog = lambda: wine.wine(self.xserver, CLIENT, "--title", title, LANG=lang, LOCPATH=self.locpath)
            wait_for(lambda: dialog().returncode == 0, 30, "the dialog")
            objects = self.ask("--title", title, lang=lang)
            by_class = {o["class"]: o for o in objects}
            shown = json.dumps(objects, indent=1, ensure_ascii=False)
            # The system's own list and entry, which Windows describes; the program names them. (Wine
            # has no object of its own for a list box's items, or an edit field's text, to ask.)
            # The dialog itself, by its title (Windows' own object calls any such window a client).
            self.assertEqual((objects[0]["name"], objects[0]["role"]), (title, ROLE_DIALOG), shown)
            numbers, entry = by_class.get("ListBox"), by_class.get("Edit")
            self.assertTrue(numbers and entry, shown)
            self.assertEqual((numbers["name"], numbers["role"]), (title, ROLE_LIST), shown)
            self.assertEqual((entry["name"], entry["role"]), ("Rufnummer", ROLE_TEXT), shown)
            editor.key("Escape")                                     # in the list: the dialog goes
            wait_for(lambda: dialog().returncode != 0, 30, "the dialog to close")

    def test_the_sheet_tells_each_setting_with_its_name_value_role_and_range(self):
        for lang in SETTINGS:
            with self.subTest(lang):
                with self.running(lang):
                    sheet = self.sheet(self.ask(lang=lang))
                    self.assertEqual(sheet["name"], SHEET[lang])
                    self.assertEqual(sheet["count"], 5)
                    children = sheet["children"]
                    self.assertEqual([(c["name"], c["role"], c["description"] or "") for c in children],
                                     SETTINGS[lang])
                    self.assertTrue(all(c["simple"] for c in children), children)
                    self.assertValues(sheet, lang, 0)
                    for child in children:
                        self.assertEqual(child["state"] & (STATE_FOCUSABLE | STATE_SELECTABLE | STATE_INVISIBLE),
                                         STATE_FOCUSABLE | STATE_SELECTABLE, child)
                        # Each row's place on the screen, and the row said to lie at its middle.
                        x, y, width, height = child["location"]
                        self.assertGreater(width, 0, child)
                        self.assertGreater(height, 0, child)
                        self.assertEqual(child["hit"], child["id"], child)
                    self.assertEqual([(c["previous"], c["next"]) for c in children],
                                     [(None, 2), (1, 3), (2, 4), (3, 5), (4, None)])
                    self.assertEqual((sheet["first"], sheet["last"]), (1, 5))
                    # The focus starts in the list, not in the sheet.
                    self.assertIsNone(sheet["focus"])

    def test_an_empty_list_hides_the_sheet_and_its_settings(self):
        lang = "de_DE.UTF-8"
        with self.running(lang, conffile.file()):
            sheet = self.sheet(self.ask(lang=lang))
            self.assertEqual([bool(c["state"] & STATE_INVISIBLE) for c in sheet["children"]], [True] * 5)

    def test_an_empty_list_says_what_to_do_and_has_the_focus(self):
        # The hint that GTK's list draws, over the system's list view, which draws nothing without
        # rows; the focus in the list from the start, drawn around the hint.
        hint = {"de_DE.UTF-8": "Keine Leitungsgruppen. Einfg fügt eine hinzu.",
                "pl_PL.UTF-8": "No line groups. Insert adds one."}
        for lang, text in hint.items():
            with self.subTest(lang):
                with self.running(lang, conffile.file()) as editor:
                    def shown():
                        objects = self.ask(lang=lang)
                        found = [o for o in objects if o.get("visible") and o["text"].replace("\n", " ") == text]
                        return (objects, found) if found and objects[0]["keyboard"] else None
                    objects, found = wait_for(shown, 30, "the hint")
                    shown_as = json.dumps(objects, indent=1, ensure_ascii=False)
                    lists = [o for o in objects if o["class"] == "SysListView32"]
                    self.assertEqual(len(lists), 1, shown_as)
                    self.assertEqual(len(found), 1, shown_as)
                    # Over the list's rows, within it.
                    left, top, right, bottom = lists[0]["rect"]
                    x0, y0, x1, y1 = found[0]["rect"]
                    self.assertTrue(left <= x0 < x1 <= right and top <= y0 < y1 <= bottom, shown_as)
                    self.assertEqual(objects[0]["keyboard"], lists[0]["hwnd"], shown_as)
                    # Drawn: the hint's words in the list's grey text, on the list's empty white below.
                    self.assertLess(y1 + 4, bottom, shown_as)
                    screen = wine.Screen(editor.env, "root")
                    empty = screen.at(x0 + 2, y1 + 4)
                    inked = sum(1 for y in range(y0, y1) for x in range(x0, x1) if screen.at(x, y) != empty)
                    self.assertGreater(inked, 100, "nothing drawn where the hint lies")
        # A list with rows has no hint.
        lang = "de_DE.UTF-8"
        with self.running(lang):
            objects = self.ask(lang=lang)
            self.assertEqual([o for o in objects if o.get("visible") and o["text"].startswith("Keine")], [])

    def test_selecting_a_setting_moves_the_selected_state_and_the_selection(self):
        lang = "de_DE.UTF-8"
        with self.running(lang):
            for setting in (4, 1, 5):
                with self.subTest(setting):
                    self.ask("--select", str(setting), lang=lang)
                    sheet = self.sheet(self.ask(lang=lang))
                    self.assertEqual(sheet["selection"], setting)
                    self.assertEqual([bool(c["state"] & STATE_SELECTED) for c in sheet["children"]],
                                     [c == setting for c in range(1, 6)])
                    self.assertFalse(any(c["state"] & STATE_FOCUSED for c in sheet["children"]))

    def test_the_values_follow_the_group_chosen_in_the_list(self):
        lang = "de_DE.UTF-8"
        with self.running(lang) as editor:
            self.assertValues(self.sheet(self.ask(lang=lang)), lang, 0)
            # Wine gives the window the keyboard once it is clicked, as Windows does (below the rows: the
            # first stays current); a key pressed before Wine has taken the click in goes nowhere, and is
            # pressed again.
            wine.xdo(editor.env, "mousemove", "--window", editor.window, "40", "200")
            wine.xdo(editor.env, "click", "1")
            for group in (1, 2):
                with self.subTest(group):
                    before = VALUES[lang][group - 1][0]
                    for attempt in range(2):
                        editor.key("Down")
                        try:
                            sheet = wait_for(lambda: self.moved(before, lang), 10, "the next group")
                            break
                        except AssertionError:
                            if attempt == 1:
                                raise
                    self.assertValues(sheet, lang, group)

    def test_the_sheet_announces_the_setting_it_moves_to_and_the_values_a_group_or_an_edit_brings(self):
        lang = "de_DE.UTF-8"
        with self.running(lang) as editor:
            hwnd = self.sheet(self.ask(lang=lang))["hwnd"]
            events = self.watch(lang)
            # Chosen by a screen reader while the list has the focus: selected, not focused.
            self.ask("--select", "2", lang=lang)
            self.announced(events, EVENT_SELECTION, hwnd, 2, name="Leitungen", value="1")
            self.assertFalse([e for e in events() if e["event"] == EVENT_FOCUS and e["hwnd"] == hwnd])

            # Another group in the list: each setting says its new value.
            wine.xdo(editor.env, "mousemove", "--window", editor.window, "40", "200")
            wine.xdo(editor.env, "click", "1")
            before = VALUES[lang][0][0]
            for attempt in range(2):
                editor.key("Down")
                try:
                    sheet = wait_for(lambda: self.moved(before, lang), 10, "the next group")
                    break
                except AssertionError:
                    if attempt == 1:
                        raise
            for child in sheet["children"]:
                with self.subTest(child["name"]):
                    self.announced(events, EVENT_VALUECHANGE, hwnd, child["id"], name=child["name"],
                                   value=child["value"] or "")

            # Into the sheet, on the setting selected, and down a row: the setting now focused, and
            # selected.
            editor.key("Tab")
            self.focus_on(2, lang)
            editor.key("Down")
            self.announced(events, EVENT_FOCUS, hwnd, 3, name="CLIP")
            self.announced(events, EVENT_SELECTION, hwnd, 3, name="CLIP")
            focused = self.sheet(self.ask(lang=lang))
            self.assertEqual(focused["focus"], 3)
            self.assertTrue(focused["children"][2]["state"] & STATE_FOCUSED)

            # Up to Controller, and an edit of it: the new value is announced once confirmed.
            editor.key("Up")
            self.focus_on(2, lang)
            editor.key("Up")
            self.announced(events, EVENT_FOCUS, hwnd, 1, name="Controller")
            editor.key("Return")
            # The field that opens in the row, named by its setting, holding its value.
            self.assertEqual([(f["name"], f["value"]) for f in self.field(lang)], [("Controller", "7")])
            editor.key("End", "BackSpace", "BackSpace", "9")
            self.field(lang, "9")
            editor.key("Return")
            self.announced(events, EVENT_VALUECHANGE, hwnd, 1, name="Controller", value="9")


    def test_commands_name_the_group_now_current_and_a_refusal_says_why(self):
        lang = "de_DE.UTF-8"
        with self.running(lang) as editor:
            events = self.watch(lang)
            wine.xdo(editor.env, "mousemove", "--window", editor.window, "40", "200")
            wine.xdo(editor.env, "click", "1")

            def alerted(text):
                def found():
                    return [e for e in events() if e["event"] == EVENT_ALERT and e.get("name") == text
                            and e.get("role") == ROLE_ALERT]
                try:
                    wait_for(found, 15, "the alert")
                except AssertionError:
                    self.fail("not said: %r; heard %s" % (text, events()))
            def undone():
                return [e for e in events() if e["event"] == EVENT_ALERT and e.get("role") == ROLE_ALERT and
                        (e.get("name") or "").startswith("Rückgängig gemacht: ")]
            # The second group current; pressed again if Wine had not yet taken the click in.
            for attempt in range(2):
                editor.key("Home", "Down")
                try:
                    wait_for(lambda: self.moved(VALUES[lang][0][0], lang), 10, "the second group")
                    break
                except AssertionError:
                    if attempt == 1:
                        raise
            self.assertValues(self.sheet(self.ask(lang=lang)), lang, 1)
            # The current row keeps its index: the group now at it is said, after the deleted one,
            # whose label differs only in its lines.
            editor.key("Delete")
            alerted("Gelöscht: Ostrel Fax 1 - 4. Aktuelle Gruppe: Ostrel Fax 1 - 2. 2 Gruppen.")
            editor.key("ctrl+z")
            alerted("Rückgängig gemacht: Eintrag löschen. Aktuelle Gruppe: Ostrel Fax 1 - 4.")
            editor.key("ctrl+y")
            alerted("Wiederholt: Eintrag löschen. Aktuelle Gruppe: Ostrel Fax 1 - 2.")
            editor.key("ctrl+d")
            alerted("Dupliziert: Ostrel Fax 1 - 2. Aktuelle Gruppe: Ostrel Fax 3 - 4. 3 Gruppen.")
            editor.key("alt+Up")
            alerted("Nach oben verschoben: Ostrel Fax 3 - 4. Aktuelle Gruppe: Ostrel Fax 1 - 2. 3 Gruppen.")
            # Back to the three groups of the file, each undo said before the next.
            for count in (2, 3, 4):
                editor.key("ctrl+z")
                wait_for(lambda: len(undone()) >= count, 15, "the undo's alert")
            editor.key("Tab")
            self.focus_on(1, lang)
            editor.key("Return")
            self.field(lang)
            editor.key("ctrl+a", "4", "0")
            self.field(lang, "40")
            editor.key("Return")
            alerted("Der eingegebene Wert für \u201eController\u201c wurde nicht übernommen: "
                    "er liegt außerhalb des Bereichs 1\u201332.")
            editor.key("Escape")
            self.field_closed(lang)
        with open(CONF, "rb") as f:
            self.assertEqual(f.read(), GROUPS)

    def test_a_number_beyond_255_bytes_of_a_double_byte_code_page_is_refused_in_bytes(self):
        # Code page 932, whose あ takes two bytes; a Japanese system gets the English words. The file
        # holds 127 of them, and one more makes 256 bytes.
        lang = wine.LOCALES[932] + ".UTF-8"
        groups = conffile.file(conffile.record(1, 1, False, b"\x82\xA0" * 127))
        with self.running(lang, groups) as editor:
            events = self.watch(lang)
            self.into_sheet(editor, lang, y=150)                     # into the sheet: Controller
            for setting in (2, 3, 4):                                # to the outgoing number
                editor.key("Down")
                self.focus_on(setting, lang)
            editor.key("Return")                                     # its editor
            self.field(lang, "\u3042" * 127)
            editor.key("End")
            wine.xdo(editor.env, "type", "\u3042")
            self.field(lang, "\u3042" * 128)
            editor.key("Return")
            said = ('The value typed for "Outgoing number" was not taken: it is longer than 255 bytes in the '
                    "file's code page.")
            try:
                wait_for(lambda: [e for e in events() if e["event"] == EVENT_ALERT and e.get("name") == said], 15,
                         "the alert")
            except AssertionError:
                self.fail("not said: %r; heard %s" % (said, events()))
            editor.key("Escape")
            self.field_closed(lang)
        with open(CONF, "rb") as f:
            self.assertEqual(f.read(), groups)

    def test_a_refused_value_that_a_click_on_another_group_drops_is_explained(self):
        """The click lets the selection go ahead and drops the 40, and the line below the sheet
        says that it was not taken and why, where it said nothing."""
        lang = "de_DE.UTF-8"
        said = ("Der eingegebene Wert für \u201eController\u201c wurde nicht übernommen: "
                "er liegt außerhalb des Bereichs 1\u201332.")
        def reason():
            return [o["text"].replace("\n", " ") for o in self.ask(lang=lang) if o["class"] == "Static"
                    and "übernommen" in o["text"]]
        with self.running(lang) as editor:
            self.into_sheet(editor, lang)                            # on Controller
            editor.key("Return")
            self.field(lang)
            editor.key("ctrl+a", "4", "0")
            self.field(lang, "40")
            # Wine's list view tells no row's place: the second row lies 1.5 rows' height below the
            # list's top, for any height from 17 to 24 pixels.
            left, top = next(o for o in self.ask(lang=lang) if o["class"] == "SysListView32")["rect"][:2]
            wine.xdo(editor.env, "mousemove", str(left + 40), str(top + 31))
            wine.xdo(editor.env, "click", "1")
            wait_for(lambda: self.moved(VALUES[lang][0][0], lang), 15, "the second group in the sheet")
            self.assertEqual(reason(), [said])
        with open(CONF, "rb") as f:
            self.assertEqual(f.read(), GROUPS)

if __name__ == "__main__":
    unittest.main()
