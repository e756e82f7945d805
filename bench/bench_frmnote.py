#!/usr/bin/env python3
"""FRMNOTE against the least a program doing its work must do.

Prints "ratio frmnote/linepass X.XX (goal <= 1.5: met)": the best time of
`frmnote DOC REPORT` over the best time of `linepass DOC REPORT COPY`
(bench/linepass.cpp: reads the document line by line and copies the report
line by line with the C library's streams). The document is a 64 MB IDE
file with 4,096 frames (bench/gen_corpus.py), the report 100,000 lines of
SGMLS messages about it (bench/gen_sgmls_report.py); both are generated once
into out/bench/frmnote.

Before it is timed, each run of FRMNOTE is given a fresh copy of the report
(it rewrites the report it annotates), and its output is checked: the
report's own lines, unchanged and in order, with one label line behind each
message that follows the first message naming a line.

Environment: ZUVA_BUILD (the build directory), ZUVA_ROOT (the checkout).
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.environ.get("ZUVA_ROOT") or os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("ZUVA_BUILD") or os.path.join(ROOT, "build")
OUT = os.path.join(ROOT, "out", "bench", "frmnote")
DOC = "frmnote64.ide"
REPORT = "frmnote64.err"
WORK = "annotated.err"
REPEAT = 15
GOAL = 1.5


def note(text):
    sys.stderr.write("bench_frmnote: %s\n" % text)


def generate():
    if os.path.exists(os.path.join(OUT, REPORT)):
        return
    note("generating %s and %s in %s" % (DOC, REPORT, OUT))
    bench = os.path.join(ROOT, "bench")
    subprocess.run([sys.executable, os.path.join(bench, "gen_corpus.py"), "--seed", "5",
                    "--size-mb", "64", "--frames", "4096", "--out", OUT, "--name", "frmnote64"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run([sys.executable, os.path.join(bench, "gen_sgmls_report.py"), "--seed", "5",
                    "--lines", "100000", "--ide", os.path.join(OUT, DOC),
                    "--out", os.path.join(OUT, REPORT)], check=True, stdout=subprocess.DEVNULL)


def timed(cmd):
    start = time.monotonic()
    proc = subprocess.Popen(cmd, cwd=OUT, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    _, status, _ = os.wait4(proc.pid, 0)
    seconds = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("bench_frmnote: %s exited with %d"
                         % (" ".join(cmd), os.waitstatus_to_exitcode(status)))
    return seconds


def check(annotated_path, report_path):
    with open(report_path, "rb") as f:
        report = f.read().splitlines(keepends=True)
    with open(annotated_path, "rb") as f:
        annotated = f.read().splitlines(keepends=True)
    label = re.compile(rb"^       ZUVA FRAME LABEL: ")
    own = [line for line in annotated if not label.match(line) and line != b"\n"]
    expected, named = 0, False
    for line in report:
        upper = line.upper()
        if b"SGMLS:" in upper:
            expected += named
            named = named or b", LINE" in upper
    expected += named
    labels = sum(1 for line in annotated if label.match(line))
    if own != [line for line in report if line != b"\n"] or labels != expected:
        raise SystemExit("bench_frmnote: frmnote's output has %d label lines (%d expected) "
                         "or changed the report's own lines" % (labels, expected))


def main():
    frmnote = os.path.join(BUILD, "bin", "frmnote")
    linepass = os.path.join(BUILD, "bin", "linepass")
    for program in (frmnote, linepass):
        if not os.access(program, os.X_OK):
            raise SystemExit("bench_frmnote: %s is not built" % program)
    generate()
    work = os.path.join(OUT, WORK)
    ours, theirs = [], []
    # The runs alternate, so that a change in the machine's load falls on
    # both alike.
    for _ in range(REPEAT):
        shutil.copyfile(os.path.join(OUT, REPORT), work)
        ours.append(timed([frmnote, DOC, WORK]))
        theirs.append(timed([linepass, DOC, REPORT, "linepass.out"]))
    check(work, os.path.join(OUT, REPORT))
    for what, times in (("frmnote", ours), ("linepass", theirs)):
        note("%-9s best %.4f s, median %.4f s, worst %.4f s of %d runs"
             % (what, min(times), statistics.median(times), max(times), len(times)))
    ratio = min(ours) / min(theirs)
    print("ratio frmnote/linepass %.2f (goal <= %g: %s)"
          % (ratio, GOAL, "met" if ratio <= GOAL else "NOT MET"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
