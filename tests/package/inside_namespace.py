"""Run by test_package.py in a mount namespace of its own: overlays /usr, /etc and /var, then plays
one scenario with the two packages.
  fresh                  the tool alone on a machine without the editor, then the editor; both
                         used, then removed one after the other
  upgrade-editor-first   the 1.0 package, which held both programs, upgraded with dpkg -i given
                         both new packages at once, the editor first
  upgrade-tool-first     the same, the tool first: the command given twice
  upgrade-tool-first-deconfiguring   the tool first, with --auto-deconfigure
  upgrade-apt            the same with apt-get, the tool first
Usage: inside_namespace.py SCENARIO WORK-FOLDER EDITOR-DEB TOOL-DEB"""
import os
import subprocess
import sys

from testkit import conffile
from testkit.harness import wait_for

scenario, work, editor_deb, tool_deb = sys.argv[1:5]
BUILD = os.environ["REVIDEVED_BUILD"]
ENV = {**os.environ, "DEBIAN_FRONTEND": "noninteractive"}
CATALOG = "/usr/lib/revideved/de/LC_MESSAGES/revideved.mo"
EDITOR_FILES = ["/usr/bin/revideved", "/usr/lib/revideved/revideved",
                "/usr/share/polkit-1/actions/org.ostrel.revideved.policy",
                "/usr/share/applications/revideved.desktop", "/usr/share/man/man1/revideved.1.gz",
                "/usr/share/icons/hicolor/scalable/apps/revideved.svg"]
TOOL_FILES = ["/usr/bin/revideved-cli", CATALOG, "/usr/lib/revideved/en/LC_MESSAGES/revideved.mo",
              "/usr/share/man/man1/revideved-cli.1.gz",
              "/usr/share/bash-completion/completions/revideved-cli"]


def run(*command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, env=ENV, **kwargs)
    if result.returncode != 0:
        sys.exit("%s failed (%d):\n%s%s" % (" ".join(command), result.returncode, result.stdout,
                                            result.stderr))
    return result.stdout


def installed(package):
    return subprocess.run(["dpkg-query", "-W", "-f", "${Status} ${Version}", package],
                          capture_output=True, text=True).stdout


def expect_files(paths, there=True):
    for path in paths:
        if os.path.exists(path) != there:
            sys.exit(path + (" is missing" if there else " is there, though it should not be"))


def owner(path):
    return run("dpkg-query", "-S", path).split(":")[0]


GROUPS_AS_STORED = conffile.file(conffile.record(1, 1, False, b"0301234"), conffile.record(2, 4, 7))
# The editor writes a CLIP stored as 7 back as 1, so a rewrite shows.
GROUPS_AS_REWRITTEN = conffile.file(conffile.record(1, 1, False, b"0301234"), conffile.record(2, 4, True))


def use_tool():
    with open("/etc/ostrelfsp.conf", "wb") as f:
        f.write(GROUPS_AS_STORED)
    shown = run("revideved-cli", "show")
    print(shown, end="")
    if "Ostrel Fax 1 - 4" not in shown or "0301234" not in shown:
        sys.exit("revideved-cli show did not show the groups")
    # bash-completion finds the completion by the command's name.
    completion = run("bash", "--norc", "--noprofile", "-c",
                     "source /usr/share/bash-completion/bash_completion && "
                     "__load_completion revideved-cli && complete -p revideved-cli")
    if completion.strip() != "complete -F _revideved_cli revideved-cli":
        sys.exit("bash-completion did not load the completion: " + completion)


def use_editor():
    with open("/etc/ostrelfsp.conf", "wb") as f:
        f.write(GROUPS_AS_STORED)
    policy = open("/usr/share/polkit-1/actions/org.ostrel.revideved.policy").read()
    if ">/usr/lib/revideved/revideved<" not in policy:
        sys.exit("the polkit action does not name the installed program")
    editor = subprocess.Popen(["/usr/bin/revideved"], stderr=subprocess.PIPE)
    window = wait_for(lambda: subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--name", "Ostrel Fax Provider"], capture_output=True,
        text=True).stdout.split(), 20, "the installed editor's window")[0]
    run(os.path.join(BUILD, "tests", "wm_close"), "--direct", window)
    if editor.wait(20) != 0:
        sys.exit("the installed editor ended with %d: %s" % (editor.returncode, editor.stderr.read()))
    with open("/etc/ostrelfsp.conf", "rb") as f:
        if f.read() != GROUPS_AS_REWRITTEN:
            sys.exit("the installed editor did not rewrite /etc/ostrelfsp.conf")


def old_package():
    """The 1.0 package's layout: one package, revideved, that held the tool and the catalogs too."""
    root = os.path.join(work, "revideved-1.0")
    os.makedirs(os.path.join(root, "DEBIAN"))
    with open(os.path.join(root, "DEBIAN", "control"), "w") as f:
        f.write("Package: revideved\nVersion: 1.0\nArchitecture: amd64\n"
                "Maintainer: revideved developers <revideved@ostrel.org>\n"
                "Description: editor for the Ostrel fax provider's configuration\n"
                " The package of both programs, as 1.0 had it.\n")
    tool = os.path.join(root, "usr", "bin", "revideved-cli")
    os.makedirs(os.path.dirname(tool))
    with open(tool, "w") as f:
        f.write("#!/bin/sh\necho revideved-cli 1.0\n")
    os.chmod(tool, 0o755)
    catalog = os.path.join(root, CATALOG.lstrip("/"))
    os.makedirs(os.path.dirname(catalog))
    with open(catalog, "wb") as f:
        f.write(b"the catalog of 1.0")
    deb = os.path.join(work, "revideved_1.0_amd64.deb")
    run("dpkg-deb", "--root-owner-group", "--build", root, deb)
    return deb


for top in ["usr", "etc", "var"]:
    upper, scratch = os.path.join(work, top, "upper"), os.path.join(work, top, "work")
    os.makedirs(upper)
    os.makedirs(scratch)
    run("mount", "-t", "overlay", "overlay", "-o",
        "lowerdir=/%s,upperdir=%s,workdir=%s" % (top, upper, scratch), "/" + top)

new_version = run("dpkg-deb", "-f", editor_deb, "Version").strip()

if scenario == "fresh":
    if installed("revideved").startswith("install ok installed"):
        sys.exit("the editor is installed before the test")
    run("apt-get", "install", "-y", tool_deb)
    expect_files(TOOL_FILES)
    expect_files(EDITOR_FILES, there=False)
    use_tool()

    run("apt-get", "install", "-y", editor_deb)
    expect_files(EDITOR_FILES + TOOL_FILES)
    use_editor()

    for ending in (".bak", ".bak.1"):  # backups, which only the administrator removes
        with open("/etc/ostrelfsp.conf" + ending, "wb") as f:
            f.write(b"kept")
    # The editor goes; the tool and the catalogs stay, and the tool still works.
    run("apt-get", "remove", "-y", "revideved")
    expect_files(EDITOR_FILES, there=False)
    expect_files(TOOL_FILES)
    use_tool()
    run("apt-get", "remove", "-y", "revideved-cli")
    expect_files(["/usr/bin/revideved", "/usr/bin/revideved-cli", "/usr/lib/revideved"], there=False)
    # The saves' lock file stays until the purge, which takes it and nothing else.
    expect_files(["/etc/ostrelfsp.conf", "/etc/ostrelfsp.conf.bak", "/etc/ostrelfsp.conf.bak.1",
                  "/etc/.ostrelfsp.conf.lock"])
    run("apt-get", "purge", "-y", "revideved-cli")
    expect_files(["/etc/.ostrelfsp.conf.lock"], there=False)
    expect_files(["/etc/ostrelfsp.conf", "/etc/ostrelfsp.conf.bak", "/etc/ostrelfsp.conf.bak.1"])
    print("installed, used, removed and purged")

elif scenario.startswith("upgrade-"):
    run("dpkg", "-i", old_package())
    if run("revideved-cli").strip() != "revideved-cli 1.0":
        sys.exit("the 1.0 package's tool is not the one installed")
    if scenario == "upgrade-editor-first":
        run("dpkg", "-i", editor_deb, tool_deb)
    elif scenario == "upgrade-tool-first":
        # dpkg takes them in the order given: the tool breaks the editor of 1.0, which is not
        # upgraded yet, so the tool waits, and the same command once more completes it.
        first = subprocess.run(["dpkg", "-i", tool_deb, editor_deb], capture_output=True, text=True, env=ENV)
        if first.returncode == 0 or "revideved-cli breaks revideved (<< 1.1)" not in first.stderr:
            sys.exit("dpkg -i took the tool first: %d\n%s" % (first.returncode, first.stderr))
        run("dpkg", "-i", tool_deb, editor_deb)
    elif scenario == "upgrade-tool-first-deconfiguring":
        # Allowed to set the editor of 1.0 aside, dpkg unpacks the tool over the files that
        # package still holds, which only the tool's Replaces permits.
        run("dpkg", "--auto-deconfigure", "-i", tool_deb, editor_deb)
    else:
        run("apt-get", "install", "-y", tool_deb, editor_deb)
    for package in ("revideved", "revideved-cli"):
        if installed(package) != "install ok installed " + new_version:
            sys.exit("%s after the upgrade: %s" % (package, installed(package)))
    # Nothing lost: each file there, the new one, in the package that holds it now.
    expect_files(EDITOR_FILES + TOOL_FILES)
    for path in TOOL_FILES:
        if owner(path) != "revideved-cli":
            sys.exit(path + " belongs to " + owner(path))
    with open(CATALOG, "rb") as f, open(os.path.join(BUILD, "de", "LC_MESSAGES", "revideved.mo"), "rb") as new:
        if f.read() != new.read():
            sys.exit(CATALOG + " is not the new catalog")
    if run("revideved-cli", "--version").strip() != "revideved-cli " + new_version:
        sys.exit("the tool is not the new one")
    run("dpkg", "--audit")
    use_tool()
    use_editor()
    print("upgraded from 1.0 (%s)" % scenario)

else:
    sys.exit("unknown scenario " + scenario)
