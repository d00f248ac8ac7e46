"""Inside a private session bus with its accessibility bus: starts the program, looks at it as a
screen reader does, through AT-SPI, acts as one scenario says, and prints what it found as JSON.
Run with the system's python3, which has pyatspi; test_access.py asserts on what this prints.

Usage: dbus-run-session -- python3 access_session.py SCENARIO PROGRAM WM_CLOSE"""
import json
import os
import subprocess
import sys

import pyatspi
from gi.repository import GLib

from testkit import harness

SCENARIO, PROGRAM, WM_CLOSE = sys.argv[1:4]
ROLE = {pyatspi.ROLE_LIST_BOX: "list box", pyatspi.ROLE_LIST_ITEM: "list item",
        pyatspi.ROLE_SPIN_BUTTON: "spin button", pyatspi.ROLE_CHECK_BOX: "check box",
        pyatspi.ROLE_ENTRY: "entry", pyatspi.ROLE_PUSH_BUTTON: "push button",
        pyatspi.ROLE_ALERT: "alert", pyatspi.ROLE_PANEL: "panel", pyatspi.ROLE_TEXT: "text",
        pyatspi.ROLE_NOTIFICATION: "notification"}
events = []


def pump():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_for(condition, what, timeout=20.0):
    """The harness's wait, dispatching the bus's events before each look: the program answers
    asynchronously, and its events arrive only when they are dispatched. Once more after the look
    that found it: the events the program sent before its answer came with it, still undispatched."""
    found = harness.wait_for(lambda: (pump(), condition())[1], timeout, what)
    pump()
    return found


def on_event(event):
    try:
        events.append({"type": event.type, "source": event.source.name,
                       "role": ROLE.get(event.source.getRole(), event.source.getRoleName()),
                       "detail1": event.detail1,
                       "text": event.any_data if isinstance(event.any_data, str) else None})
    except Exception:  # an object already gone
        pass


def walk(node):
    node.clear_cache()
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def application(process):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.get_process_id() == process.pid:
            return app
    return None


def find(root, role, name=None):
    for node in walk(root):
        node.clear_cache()
        if node.getRole() == role and (name is None or node.name == name):
            return node
    return None


def states(node):
    node.clear_cache()
    state = node.getState()
    return {"selected": state.contains(pyatspi.STATE_SELECTED),
            "focused": state.contains(pyatspi.STATE_FOCUSED),
            "checked": state.contains(pyatspi.STATE_CHECKED),
            "showing": state.contains(pyatspi.STATE_SHOWING)}


def describe(node):
    node.clear_cache()
    found = {"role": ROLE.get(node.getRole(), node.getRoleName()), "name": node.name,
             "description": node.description}
    found.update(states(node))
    interfaces = pyatspi.utils.listInterfaces(node)
    if "Value" in interfaces:
        value = node.queryValue()
        found.update(value=value.currentValue, min=value.minimumValue, max=value.maximumValue)
    if "Text" in interfaces:
        text = node.queryText()
        found["text"] = text.getText(0, -1)
        line = text.getStringAtOffset(0, pyatspi.TEXT_GRANULARITY_LINE)
        found["line"] = line[0]  # (text, start, end)
    return found


def extents(node):
    node.clear_cache()
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return [box.x, box.y, box.width, box.height]


def children(node):
    """The node's children, all of them at one moment: a child that goes between the count and
    the look (a setting's editor, as another setting becomes current) has the look taken again."""
    def whole():
        node.clear_cache()
        found = [node.getChildAtIndex(i) for i in range(node.childCount)]
        return None if any(child is None for child in found) else (found,)
    return wait_for(whole, "the children of " + node.name)[0]


def cells(table):
    """The names of a table's cells, without its column's header."""
    return [cell.name for cell in children(table) if cell.getRole() == pyatspi.ROLE_TABLE_CELL]


def focused(app):
    for node in walk(app):
        node.clear_cache()
        if node.getState().contains(pyatspi.STATE_FOCUSED):
            return node
    return None


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "30", *keys], check=True)


def main():
    for kind in ["object:state-changed:focused", "object:state-changed:selected",
                 "object:state-changed:showing", "object:active-descendant-changed",
                 "object:announcement", "object:property-change:accessible-name",
                 "object:children-changed",
                 "object:property-change:accessible-description"]:
        pyatspi.Registry.registerEventListener(on_event, kind)
    env = dict(os.environ, NO_AT_BRIDGE="0")
    process = subprocess.Popen([PROGRAM], env=env)
    report = {}
    try:
        app = wait_for(lambda: application(process), "the program on the accessibility bus")

        def request_close():
            """As the window manager's close button asks, or the window's own message without one."""
            window = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(process.pid),
                                     "--name", "Ostrel Fax Provider"], capture_output=True,
                                    text=True).stdout.split()[0]
            how = "--net" if os.environ.get("REVIDEVED_WM") else "--direct"
            subprocess.run([WM_CLOSE, how, window], check=True)

        def shown_alert(part):
            for n in walk(app):
                if n.getRole() == pyatspi.ROLE_ALERT and states(n)["showing"] and part in n.name:
                    return n

        def wait_for_showing(alert):
            wait_for(lambda: any(e["type"] == "object:state-changed:showing" and e["role"] == "alert"
                                 and e["detail1"] and e["source"] == alert.name for e in events),
                     "the alert's showing event")
        lst = wait_for(lambda: find(app, pyatspi.ROLE_LIST_BOX), "the list")
        sheet = wait_for(lambda: find(app, pyatspi.ROLE_PANEL, os.environ.get("REVIDEVED_SHEET_NAME", "Settings")),
                         "the sheet")
        # The window has the focus once the list and its current row say so.
        wait_for(lambda: states(lst)["focused"], "the focus in the list")
        report["buttons"] = [b.name for b in walk(app) if b.getRole() == pyatspi.ROLE_PUSH_BUTTON
                             and b.getState().contains(pyatspi.STATE_SHOWING)]
        report["list"] = describe(lst)
        report["rows"] = [describe(row) for row in children(lst)]
        selection = lst.querySelection()
        report["list_selected"] = [selection.getSelectedChild(i).name
                                   for i in range(selection.nSelectedChildren)]
        report["list_extents"] = extents(lst)
        report["row_extents"] = [extents(row) for row in children(lst)]
        report["setting_extents"] = [extents(item) for item in children(sheet)]
        report["sheet_extents"] = extents(sheet)

        if SCENARIO == "add-delete":
            del events[:]
            key("Insert")
            wait_for(lambda: len(children(lst)) == 4 and states(children(lst)[3])["selected"],
                     "a fourth row, selected")
            report["added"] = [describe(row) for row in children(lst)]
            report["add_events"] = list(events)
            del events[:]
            key("Up", "Delete")
            wait_for(lambda: len(children(lst)) == 3, "the third row to be deleted")
            wait_for(lambda: states(children(lst)[2])["selected"], "the last row to be selected")
            report["deleted"] = [describe(row) for row in children(lst)]
            report["delete_events"] = list(events)

        if SCENARIO == "undo":
            def said():
                return [e["source"] for e in events if e["type"] == "object:state-changed:showing"
                        and e["role"] == "notification" and e["detail1"]]
            # Delete in the middle: the row keeps its index and is a new item, which takes the focus.
            del events[:]
            key("Down", "Delete")
            wait_for(lambda: any(e["type"] == "object:state-changed:focused" and e["detail1"]
                                 and e["source"] == "Ostrel Fax 1 - 2" for e in events), "the new current row")
            report["delete_events"] = list(events)
            del events[:]
            key("ctrl+z")
            wait_for(said, "what the undo did")
            report["undo_said"] = said()
            report["rows_after_undo"] = [describe(row) for row in children(lst)]
            del events[:]
            key("ctrl+y")
            wait_for(said, "what the redo did")
            report["redo_said"] = said()

        if SCENARIO == "select":
            del events[:]
            rows = children(lst)
            selection.selectChild(2)
            wait_for(lambda: states(rows[2])["selected"], "the third row to be selected")
            report["rows"] = [describe(row) for row in rows]
            report["settings"] = [describe(item) for item in children(sheet)]

        if SCENARIO == "down":
            del events[:]
            key("Down")
            rows = children(lst)
            wait_for(lambda: states(rows[1])["selected"], "the second row to be selected")
            wait_for(lambda: any(e["source"] == rows[1].name and e["detail1"] for e in events
                                 if e["type"] == "object:state-changed:focused"),
                     "the focus event of the second row")
            report["rows"] = [describe(row) for row in rows]
            report["events"] = list(events)

        if SCENARIO in ("sheet", "edit", "refuse"):
            del events[:]
            key("Tab")
            wait_for(lambda: states(sheet)["focused"], "the focus in the sheet")
            # The setting it is entered on is announced after the sheet, when the program is next
            # idle: heard before the first arrow, not taken for that arrow's arrival.
            wait_for(lambda: any(e["type"] == "object:state-changed:focused" and e["detail1"] and e["role"] != "panel"
                                 for e in events), "the focus event of the setting the sheet is entered on")
            report["settings"] = [describe(item) for item in children(sheet)]
            # The sheet is entered on its first setting; up to the category's row, then down to
            # each setting: each is announced on arrival.
            report["arrivals"] = []
            for step in ("Up", "Down", "Down"):
                del events[:]
                key(step)
                arrival = wait_for(lambda: next((e for e in events if e["type"] == "object:state-changed:focused"
                                                 and e["detail1"] and e["role"] != "panel"), None),
                                   "the focus event of the next setting")
                report["arrivals"].append(arrival["source"])

        if SCENARIO == "edit":
            items = {item.name: item for item in children(sheet) if item.getRole() != pyatspi.ROLE_TEXT}
            for item in items.values():
                item.clear_cache()
            items["Lines"].queryValue().currentValue = 3
            wait_for(lambda: describe(items["Lines"]).get("value") == 3, "Lines to become 3")
            items["Outgoing number"].queryEditableText().setTextContents("0405")
            wait_for(lambda: describe(items["Outgoing number"]).get("text") == "0405",
                     "the outgoing number to change")
            items["CLIP"].queryAction().doAction(0)
            wait_for(lambda: states(items["CLIP"])["checked"], "CLIP to be checked")
            # The new group size is in the list's label at once.
            report["rows_after_edit"] = [row.name for row in children(lst)]
            report["settings_after_edit"] = [describe(item) for item in children(sheet)]

        if SCENARIO == "refuse":
            items = {item.name: item for item in children(sheet) if item.getRole() != pyatspi.ROLE_TEXT}
            del events[:]
            for item in items.values():
                item.clear_cache()
            items["Controller"].queryValue().currentValue = 40
            wait_for(lambda: any(e["type"] == "object:announcement" for e in events),
                     "the announcement of the refusal")
            report["announcements"] = [e for e in events if e["type"] == "object:announcement"]
            report["controller_after"] = describe(items["Controller"])
            # An open editor refuses too: its name is its setting, its refusal a description.
            key("Return", "ctrl+a")
            editor = wait_for(lambda: find(sheet, pyatspi.ROLE_TEXT), "the open editor")
            report["editor"] = describe(editor)
            del events[:]
            subprocess.run(["xdotool", "type", "--delay", "30", "99"], check=True)
            key("Return")
            wait_for(lambda: any(e["type"] == "object:announcement" for e in events),
                     "the editor's refusal")
            report["editor_announcements"] = [e for e in events if e["type"] == "object:announcement"]
            report["editor_after"] = describe(editor)
            # The line below the sheet says it in words too.
            line = wait_for(lambda: next((n for n in walk(app) if n.getRole() == pyatspi.ROLE_LABEL
                                          and "not taken" in n.name), None), "the reason below the sheet")
            report["refusal_line"] = line.name.replace("\n", " ")
            key("Escape")
            wait_for(lambda: not any(n.getRole() == pyatspi.ROLE_LABEL and "not taken" in n.name
                                     for n in walk(app)), "the reason to go with Escape")

        if SCENARIO == "typing":
            # Each text of REVIDEVED_TYPING typed into Controller and confirmed: what the editor
            # shows as it is typed and after Enter, the line below the sheet, Controller's value.
            # Then a refused value dropped by a click on the next group.
            words = os.environ["REVIDEVED_REFUSED_WORDS"]
            def reason():
                return next((n.name.replace("\n", " ") for n in walk(app) if n.getRole() == pyatspi.ROLE_LABEL
                             and words in n.name), None)
            def controller():
                item = next(item for item in children(sheet) if item.name == "Controller")
                return describe(item).get("value")
            key("Tab")
            wait_for(lambda: states(sheet)["focused"], "the focus in the sheet")
            report["typed"] = []
            for text in json.loads(os.environ["REVIDEVED_TYPING"]):
                key("Return")
                editor = wait_for(lambda: find(sheet, pyatspi.ROLE_TEXT), "the open editor")
                wait_for(lambda: states(editor)["focused"], "the focus in the editor")
                key("ctrl+a")
                subprocess.run(["xdotool", "type", "--delay", "30", "--", text], check=True)
                try:
                    wait_for(lambda: describe(editor).get("text") == text, "the text as typed", timeout=5)
                except Exception:
                    pass  # what it shows instead is reported
                shown = describe(editor).get("text")
                key("Return")
                wait_for(lambda: reason() or not states(editor)["focused"], "the refusal or the editor closed")
                found = {"typed": text, "shown": shown, "reason": reason(), "controller": controller(),
                         "open": states(editor)["focused"], "after": describe(editor).get("text")}
                report["typed"].append(found)
                if found["open"]:
                    key("Escape")
                    wait_for(lambda: not reason() and not states(editor)["focused"], "the typing cancelled")
            key("Return")
            editor = wait_for(lambda: find(sheet, pyatspi.ROLE_TEXT), "the open editor")
            wait_for(lambda: states(editor)["focused"], "the focus in the editor")
            key("ctrl+a")
            subprocess.run(["xdotool", "type", "--delay", "30", "40"], check=True)
            wait_for(lambda: describe(editor).get("text") == "40", "40 typed")
            rows = children(lst)
            x, y, width, height = extents(rows[1])
            subprocess.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1"], check=True)
            wait_for(lambda: states(rows[1])["selected"], "the second row to be selected")
            wait_for(lambda: controller() == 2, "the second group in the sheet")
            report["clicked"] = {"reason": reason(), "controller": controller()}

        if SCENARIO == "numbers":
            key("Tab")
            wait_for(lambda: states(sheet)["focused"], "the focus in the sheet")
            key("Down", "Down", "Down", "Down", "F4")
            dialog = wait_for(lambda: find(app, pyatspi.ROLE_DIALOG, "Incoming numbers")
                              or find(app, pyatspi.ROLE_FRAME, "Incoming numbers"), "the numbers dialog")
            report["dialog"] = describe(dialog)
            numbers = wait_for(lambda: next((n for n in walk(dialog) if n.name == "Incoming numbers"
                                             and n.getRole() not in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG)), None),
                               "the list named")
            wait_for(lambda: states(numbers)["focused"], "the focus in the numbers' list")
            entry = wait_for(lambda: find(dialog, pyatspi.ROLE_TEXT, "Number"), "the entry named")
            report["numbers"] = describe(numbers)
            report["number_rows"] = cells(numbers)
            report["entry"] = describe(entry)
            report["labels"] = [n.name for n in walk(dialog) if n.getRole() == pyatspi.ROLE_LABEL]
            key("Return")
            wait_for(lambda: states(entry)["focused"], "the focus in the entry")
            subprocess.run(["xdotool", "type", "--delay", "30", "9"], check=True)
            wait_for(lambda: describe(entry).get("text") == "9", "the typed number")
            key("Escape")
            wait_for(lambda: states(numbers)["focused"], "the focus back in the list")
            report["entry_after_escape"] = describe(entry)
            report["number_rows_after_escape"] = cells(numbers)
            key("Escape")
            wait_for(lambda: find(app, pyatspi.ROLE_DIALOG, "Incoming numbers") is None
                     and find(app, pyatspi.ROLE_FRAME, "Incoming numbers") is None, "the dialog to close")

        if SCENARIO == "notice":
            del events[:]
            request_close()
            alert = wait_for(lambda: shown_alert(""), "the alert")
            wait_for_showing(alert)
            report["alert_events"] = [e for e in events if e["role"] == "alert"]
            report["alert"] = describe(alert)
            report["alert_buttons"] = [(b.name, states(b)["showing"]) for b in walk(alert)
                                       if b.getRole() == pyatspi.ROLE_PUSH_BUTTON]
            report["announcements"] = [e for e in events if e["type"] == "object:announcement"]

        if SCENARIO == "kept":
            # The bar a damaged file shows from the start, if any; then another program's version
            # written over the file, if one is given; then the close whose save keeps what it finds.
            if os.environ.get("KEPT_DAMAGED"):
                report["alert_at_start"] = describe(wait_for(lambda: shown_alert("damaged"), "the start's alert"))
            if os.environ.get("KEPT_THEIRS"):
                with open(os.environ["KEPT_THEIRS"], "rb") as theirs, open(os.environ["KEPT_CONFIG"], "wb") as f:
                    f.write(theirs.read())
            del events[:]
            request_close()
            alert = wait_for(lambda: shown_alert("was saved"), "the alert that names the backup")
            wait_for_showing(alert)
            report["alert"] = describe(alert)

        if SCENARIO in ("edit", "notice", "undo", "kept", "typing"):
            request_close()
            report["status"] = process.wait(harness.ENDS_WITHIN)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    print(json.dumps(report))


main()
