"""Run by test_package.py in a mount namespace of its own: overlays /usr, /etc and /var, installs
the package, uses both programs, removes it. Usage: inside_namespace.py DEB WORK-FOLDER"""
import os
import subprocess
import sys

from testkit import conffile
from testkit.harness import wait_for

deb, work = sys.argv[1], sys.argv[2]


def run(*command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        sys.exit("%s failed (%d):\n%s%s" % (" ".join(command), result.returncode, result.stdout,
                                            result.stderr))
    return result.stdout


for top in ["usr", "etc", "var"]:
    upper, scratch = os.path.join(work, top, "upper"), os.path.join(work, top, "work")
    os.makedirs(upper)
    os.makedirs(scratch)
    run("mount", "-t", "overlay", "overlay", "-o",
        "lowerdir=/%s,upperdir=%s,workdir=%s" % (top, upper, scratch), "/" + top)

env = {**os.environ, "DEBIAN_FRONTEND": "noninteractive"}
run("apt-get", "install", "-y", deb, env=env)
for path in ["/usr/bin/revideved", "/usr/bin/revideved-cli", "/usr/lib/revideved/revideved",
             "/usr/lib/revideved/de/LC_MESSAGES/revideved.mo",
             "/usr/share/polkit-1/actions/org.ostrel.revideved.policy",
             "/usr/share/applications/revideved.desktop", "/usr/share/man/man1/revideved-cli.1.gz",
             "/usr/share/icons/hicolor/scalable/apps/revideved.svg"]:
    if not os.path.exists(path):
        sys.exit(path + " was not installed")
policy = open("/usr/share/polkit-1/actions/org.ostrel.revideved.policy").read()
if ">/usr/lib/revideved/revideved<" not in policy:
    sys.exit("the polkit action does not name the installed program")

# The system file, CLIP stored as 7: the editor writes it back as 1, so a rewrite shows.
with open("/etc/ostrelfsp.conf", "wb") as f:
    f.write(conffile.file(conffile.record(1, 1, False, b"0301234"), conffile.record(2, 4, 7)))
shown = run("revideved-cli", "show")
print(shown, end="")
if "Ostrel Fax 1 - 4" not in shown or "0301234" not in shown:
    sys.exit("revideved-cli show did not show the groups")

editor = subprocess.Popen(["/usr/bin/revideved"], stderr=subprocess.PIPE)
window = wait_for(lambda: subprocess.run(
    ["xdotool", "search", "--onlyvisible", "--name", "Ostrel Fax Provider"], capture_output=True,
    text=True).stdout.split(), 20, "the installed editor's window")[0]
run(os.path.join(os.environ["REVIDEVED_BUILD"], "tests", "wm_close"), "--direct", window)
if editor.wait(20) != 0:
    sys.exit("the installed editor ended with %d: %s" % (editor.returncode, editor.stderr.read()))
with open("/etc/ostrelfsp.conf", "rb") as f:
    if f.read() != conffile.file(conffile.record(1, 1, False, b"0301234"), conffile.record(2, 4, True)):
        sys.exit("the installed editor did not rewrite /etc/ostrelfsp.conf")

for ending in (".bak", ".bak.1"):  # backups, which only the administrator removes
    with open("/etc/ostrelfsp.conf" + ending, "wb") as f:
        f.write(b"kept")
run("apt-get", "remove", "-y", "revideved", env=env)
for path in ["/usr/bin/revideved", "/usr/bin/revideved-cli", "/usr/lib/revideved"]:
    if os.path.exists(path):
        sys.exit(path + " is still there after removal")
for path in ("/etc/ostrelfsp.conf", "/etc/ostrelfsp.conf.bak", "/etc/ostrelfsp.conf.bak.1"):
    if not os.path.exists(path):
        sys.exit("removing the package removed " + path)
print("installed, used and removed")
