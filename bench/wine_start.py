"""Start-up of the Windows program under Wine, until its window is mapped, beside a bare wxMSW program
with the same controls, toolkit, flags and manifest (bench/bare_window.cpp). Both as installed,
without debug information: Wine reads all of a program's image, and the debug information is most
of a build's. The editor is the one the installers hold, with its catalogs. The two take turns, so
that a busy moment of the machine falls on both; a Wine session is kept running, as on a desktop,
where the first program of a session does not pay for starting it.
Usage: PYTHONPATH=tests python3 bench/wine_start.py LINUX_BUILD WINDOWS_BUILD   (on an X server: tests/with-xserver)"""
import os
import statistics
import subprocess
import sys
import time

source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
linux, windows = (os.path.abspath(p) for p in sys.argv[1:3])
os.environ.setdefault("REVIDEVED_BUILD", windows)
os.environ.setdefault("REVIDEVED_WINE_RUN", os.path.join(source, "tests", "windows", "wine-run"))
os.environ.setdefault("REVIDEVED_WINEPREFIX", os.path.join(windows, "wine-bench"))
from testkit import wine
from testkit.harness import XServer
from testkit.conffile import file, record

RUNS = 11
x = XServer()
try:
    wine.prepare(x)
    env = wine.wine_env(x, LANG="de_DE.UTF-8", LOCPATH=wine.locales())
    session = subprocess.Popen([wine.WINE_RUN, "cmd", "/c", "pause"], env=env, stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def once(program):
        out = subprocess.run([os.path.join(linux, "bench", "time_to_map"), wine.WINE_RUN, program], env=env,
                             capture_output=True, text=True, check=True).stdout.split()
        return float(out[0])

    bare = os.path.join(windows, "bench", "bare_window.exe")
    editor = os.path.join(windows, "stage", "revideved.exe")
    # The session's own services settle for some seconds after it starts.
    time.sleep(6)
    for _ in range(3):
        once(bare)
        once(editor)
    print("%-24s %10s %10s %8s" % ("", "floor", "revideved", "ratio"))
    for count in (0, 30, 1000):
        groups = [record(1 + i % 32, 1 + i % 30, i % 2 == 0, b"0301%07d" % i,
                         tuple(b"55%d" % k for k in range(i % 5))) for i in range(count)]
        with open(wine.CONF, "wb") as f:
            f.write(file(*groups))
        floor, ours = [], []
        for _ in range(RUNS):
            floor.append(once(bare))
            ours.append(once(editor))
        floor_ms, ms = statistics.median(floor), statistics.median(ours)
        print("%-24s %7.1f ms %7.1f ms %7.2fx" % ("%d groups" % count, floor_ms, ms, ms / floor_ms))
    session.kill()
finally:
    wine.end_wine()
    x.stop()
