"""Pairs of real imports started together on one file, nothing held: how often they meet (the second
reads the file before the first has replaced it: it then finds a version it never read), and
whether every version that one of them put in place is still in the folder afterwards.
Usage: python3 bench/two_writers.py CLI [pairs]"""
import os
import shutil
import subprocess
import sys
import tempfile

from testkit.conffile import file, record

cli = sys.argv[1]
pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 60
# Large enough that a save takes a while: the flush to disk is where two writers meet.
count = 20000


def document(seed):
    groups = ",".join('{"ctrl": %d, "lines": 1, "clip": false, "outbound": "%d", "inbound": ["%d"]}'
                      % (1 + (i + seed) % 32, 300000 + i * seed, 7000 + seed) for i in range(count))
    return '{"format": "revideved", "version": 1, "groups": [%s]}' % groups


work = tempfile.mkdtemp(prefix="revideved-bench-writers-")
try:
    docs = []
    for seed in (1, 2):
        docs.append(os.path.join(work, "doc%d.json" % seed))
        with open(docs[-1], "w") as f:
            f.write(document(seed))
    # What each import writes, from a run on its own.
    alone = []
    for doc in docs:
        folder = tempfile.mkdtemp(dir=work)
        conf = os.path.join(folder, "ostrelfsp.conf")
        subprocess.run([cli, "import", doc, "--file", conf], check=True, capture_output=True)
        with open(conf, "rb") as f:
            alone.append(f.read())

    met = lost = 0
    env = dict(os.environ, LC_ALL="C")
    for i in range(pairs):
        folder = tempfile.mkdtemp(dir=work)
        conf = os.path.join(folder, "ostrelfsp.conf")
        with open(conf, "wb") as f:
            f.write(file(record(1, 1, False, b"0")))
        runs = [subprocess.Popen([cli, "import", doc, "--file", conf], env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, text=True) for doc in docs]
        errs = [r.communicate()[1] for r in runs]
        kept = []
        for name in os.listdir(folder):
            with open(os.path.join(folder, name), "rb") as f:
                kept.append(f.read())
        met += any("someone else" in e for e in errs)
        lost += any(v not in kept for v in alone)
        shutil.rmtree(folder)
    print("%d pairs: %d met (the second found a version it never read, and kept it), "
          "%d lost a version that one of them had put in place" % (pairs, met, lost))
finally:
    shutil.rmtree(work, True)
