"""Inside a private session bus with its accessibility bus: starts Orca, writing what it says to a
file of its own, then the program; presses the keys of each step and waits for Orca to say what the
step expects. Prints, as JSON, everything Orca said at each step. Run with the system's python3;
test_access.py asserts on what this prints.

Usage: dbus-run-session -- python3 orca_session.py PROGRAM STEPS_JSON
STEPS_JSON: [[name, [key, ...], awaited text], ...]; a key "type:TEXT" types the text."""
import json
import os
import re
import subprocess
import sys
import tempfile

from testkit.harness import wait_for

PROGRAM, STEPS = sys.argv[1], json.loads(sys.argv[2])
# The text, then the voice that speaks it.
SAID = re.compile(r"SPEECH OUTPUT: '(.*)'.*?\{'established")


def utterances(log):
    try:
        with open(log, encoding="utf-8", errors="replace") as f:
            return [m.group(1) for m in map(SAID.search, f) if m]
    except FileNotFoundError:
        return []


LINE_BUFFERED_LOG = """import builtins
_open = builtins.open
def _line_buffered(file, mode="r", buffering=-1, *args, **kwargs):
    if file == %r and "w" in mode:
        buffering = 1
    return _open(file, mode, buffering, *args, **kwargs)
builtins.open = _line_buffered
"""


# Orca's own command, less its look for other Orcas of the user: with --replace it kills every one
# of them, a person's or another suite's, and without it refuses to start beside them. Under its
# interpreter's name, a person's "orca --replace" passes over this one in turn.
ALONGSIDE = """import importlib.machinery, importlib.util, sys
loader = importlib.machinery.SourceFileLoader("orca_command", "/usr/bin/orca")
command = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
loader.exec_module(command)
command.otherOrcas = lambda: []
command.setProcessName = lambda name: False
sys.exit(command.main())
"""


def read(log):
    try:
        with open(log, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def press(key):
    if key.startswith("type:"):
        subprocess.run(["xdotool", "type", "--delay", "30", key[5:]], check=True,
                       env=dict(os.environ, LC_ALL="C.UTF-8"))
    else:
        subprocess.run(["xdotool", "key", key], check=True)


def main():
    home = tempfile.mkdtemp()
    log = os.path.join(home, "orca.log")
    env = dict(os.environ, HOME=home, NO_AT_BRIDGE="0", GTK_MODULES="gail:atk-bridge")
    # Orca writes its file through a buffer: what it said may wait there for more. Line by line,
    # each utterance is in the file as it is said.
    with open(os.path.join(home, "sitecustomize.py"), "w") as f:
        f.write(LINE_BUFFERED_LOG % log)
    launcher = os.path.join(home, "orca_alongside.py")
    with open(launcher, "w") as f:
        f.write(ALONGSIDE)
    orca = subprocess.Popen(["/usr/bin/python3", launcher, "-u", os.path.join(home, "prefs"), "--debug-file", log],
                            env=dict(env, PYTHONPATH=home), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    program = None
    report = {}
    try:
        # Without a speech server Orca says nothing as it starts: it is ready once it listens.
        wait_for(lambda: "activating script" in read(log), 60, "Orca to listen")
        program = subprocess.Popen([PROGRAM], env=env)
        for name, keys, awaited in STEPS:
            start = len(utterances(log))
            for key in keys:
                press(key)
            try:
                wait_for(lambda: any(awaited in u for u in utterances(log)[start:]), 20, repr(awaited))
            finally:
                report[name] = utterances(log)[start:]
    finally:
        print(json.dumps(report))
        sys.stdout.flush()
        for process in (program, orca):
            if process and process.poll() is None:
                process.kill()
                process.wait()


if __name__ == "__main__":
    main()
