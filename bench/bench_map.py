#!/usr/bin/env python3
"""map-set-s: the seconds `xrefscan map --documents-only` takes to verify
and draw the 2,000-document set of bench/gen_set.py (the set verify-set
times, generated here when it is not there yet) as an SVG, with the index
files present, best of three. Goal: at most 10 s.
"""

import json
import os
import subprocess
import sys
import time

ROOT = os.environ["ZUVA_ROOT"]
BUILD = os.environ["ZUVA_BUILD"]
SET = os.path.join(ROOT, "out", "bench", "set")
SEED, COUNT, GOAL = 1, 2000, 10.0


def main():
    meta = None
    try:
        with open(os.path.join(SET, "set.json"), encoding="utf-8") as f:
            meta = json.load(f)
    except (OSError, ValueError):
        pass
    if not meta or meta.get("seed") != SEED or meta.get("count") != COUNT:
        print("(bench map: generating a set of %d documents in %s)" % (COUNT, SET), file=sys.stderr)
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "gen_set.py"), "--seed",
                        str(SEED), "--count", str(COUNT), "--out", SET], check=True,
                       stdout=subprocess.DEVNULL)
    win_ini = os.path.join(SET, "map-win.ini")
    with open(win_ini, "w") as f:
        f.write("[Drives]\nZ=%s\n\n[ZUVA]\nApplDir=Z:\n" % os.path.join(ROOT, "product"))
    env = dict(os.environ, WININI=win_ini)
    out = os.path.join(SET, "map.svg")
    command = [os.path.join(BUILD, "bin", "xrefscan"), "map", "--documents-only", "-o", out,
               "set.lst"]
    best = None
    # The first run may build the index files; the figure is the set as it
    # stands once verified.
    for _ in range(3):
        started = time.monotonic()
        done = subprocess.run(command, cwd=SET, env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True)
        seconds = time.monotonic() - started
        if done.returncode != 0:
            print("bench map: %s failed (%d): %s" % (" ".join(command), done.returncode,
                                                     done.stderr.strip()[-500:]), file=sys.stderr)
            sys.exit(1)
        best = seconds if best is None else min(best, seconds)
    with open(out, encoding="utf-8") as f:
        drawn = f.read()
    if drawn.count('class="node"') < COUNT:
        print("bench map: the map draws fewer than %d nodes" % COUNT, file=sys.stderr)
        sys.exit(1)
    print("map-set-s %.2f (goal <= %.0f: %s)" % (best, GOAL, "met" if best <= GOAL else "NOT MET"))


if __name__ == "__main__":
    main()
