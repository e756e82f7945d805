#!/usr/bin/env python3
"""A whole `xrefscan verify` run over the generated corpus, against grep and
against other link checkers run on the corpus's HTML twin.

Prints, one a line:
  ratio verify/grep X.XX           verify (index files built in the run) / grep -c '<FRAME'
  ratio verify-indexed/grep X.XX   the same with the index files already there
  ratio verify-json/verify X.XX    --format json / the text output, index files there
                                   (the goal: at most 1.05)
  verify-peak-rss-mb X             the largest resident size of a verify run
  ratio PEER/verify X.XX           for each peer that ran and really checked the links
  skip PEER: WHY                   for a peer that could not be installed or run

The corpus is generated once (bench/gen_corpus.py) into out/bench/verify:
a 64 MB document with references into four others. Peers are installed
only when this runs as root: the npm package check-html-links into
out/bench/peers, Debian's linkchecker with apt-get.

Environment: ZUVA_BUILD (the build directory), ZUVA_ROOT (the checkout);
LINKCHECKER_LIMIT, the seconds LinkChecker gets (default 900). A peer
stopped at its limit has not finished, so only a lower bound is printed
("ratio linkchecker/verify >X.XX"), and only when it was seen checking.
"""
import csv
import json
import os
import re
import resource
import shutil
import subprocess
import sys
import time

ROOT = os.environ.get("ZUVA_ROOT") or os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("ZUVA_BUILD") or os.path.join(ROOT, "build")
OUT = os.path.join(ROOT, "out", "bench", "verify")
PEERS = os.path.join(ROOT, "out", "bench", "peers")
OTHERS = ["other1", "other2", "other3", "other4"]
# Runs of grep and of verify take a fraction of a second and the machine
# may be shared: the best of several runs is the figure. A peer takes
# tens of seconds a run.
REPEAT = 9
PEER_REPEAT = 3


def note(text):
    sys.stderr.write("bench_verify: %s\n" % text)


# ---- the corpus ----

def generate():
    if os.path.exists(os.path.join(OUT, "main.meta.json")):
        return
    gen = os.path.join(ROOT, "bench", "gen_corpus.py")
    note("generating the corpus in %s" % OUT)
    for other in OTHERS:
        subprocess.run([sys.executable, gen, "--seed", "11", "--size-mb", "4", "--out", OUT,
                        "--name", other], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([sys.executable, gen, "--seed", "11", "--size-mb", "64", "--out", OUT,
                    "--name", "main", "--refs-into"] + OTHERS, check=True,
                   stdout=subprocess.DEVNULL)


def documents():
    return [os.path.join(OUT, n + ".ide") for n in ["main"] + OTHERS]


def write_win_ini():
    path = os.path.join(OUT, "win.ini")
    with open(path, "w") as f:
        f.write("[Drives]\nZ=%s\n\n[ZUVA]\nApplDir=Z:\n" % os.path.join(ROOT, "product"))
    return path


# ---- measuring ----

def run_once(cmd, stdout, env=None, timeout=None, stderr=subprocess.DEVNULL):
    """Runs cmd; returns (seconds, peak RSS in KB, status or None when stopped)."""
    start = time.monotonic()
    proc = subprocess.Popen(cmd, cwd=OUT, stdout=stdout, stderr=stderr,
                            stdin=subprocess.DEVNULL, env=env)
    if timeout is None:
        # A blocking wait: polling would add up to a sleep's length to every
        # run, and grep's run is only a few times that long.
        _, status, usage = os.wait4(proc.pid, 0)
        seconds = time.monotonic() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        return seconds, usage.ru_maxrss, proc.returncode
    deadline = start + timeout
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid == proc.pid:
            proc.returncode = os.waitstatus_to_exitcode(status)
            return time.monotonic() - start, usage.ru_maxrss, proc.returncode
        if time.monotonic() > deadline:
            proc.kill()
            _, _, usage = os.wait4(proc.pid, 0)
            return time.monotonic() - start, usage.ru_maxrss, None
        time.sleep(0.2)


# Output goes to a file: GNU grep stops at the first match when its output
# is /dev/null.
def best_of(cmd, output, before=None, env=None, expect=(0,)):
    best, peak = None, 0
    for _ in range(REPEAT):
        if before:
            before()
        with open(output, "wb") as out:
            seconds, rss, status = run_once(cmd, out, env)
        if status not in expect:
            raise SystemExit("bench_verify: %s exited with %s" % (" ".join(cmd), status))
        best = seconds if best is None else min(best, seconds)
        peak = max(peak, rss)
    return best, peak


def remove_index_files():
    for name in os.listdir(OUT):
        if name.lower().endswith(".frm"):
            os.remove(os.path.join(OUT, name))


# ---- what the HTML twin holds, counted here without any peer ----

def broken_links():
    """Links of the twin whose file or anchor does not exist, and how many
    distinct targets they name."""
    ids, links = {}, []
    for name in ["main"] + OTHERS:
        with open(os.path.join(OUT, name + ".html"), encoding="ascii") as f:
            text = f.read()
        ids[name + ".html"] = set(re.findall(r'\bid="([^"]*)"', text))
        links += [(name + ".html", target)
                  for target in re.findall(r'\b(?:href|src)="([^"]*)"', text)]
    broken, targets = 0, set()
    for page, target in links:
        path, _, anchor = target.partition("#")
        path = path or page
        if path.endswith(".html"):
            missing = path not in ids or (anchor and anchor not in ids[path])
        else:
            missing = not os.path.exists(os.path.join(OUT, path))
        if missing:
            broken += 1
            targets.add((path, anchor))
    return broken, len(targets)


# ---- peers ----

def is_root():
    return os.geteuid() == 0


def check_html_links(verify_seconds, broken):
    expected = broken[0]
    tool = os.path.join(PEERS, "node_modules", ".bin", "check-html-links")
    if not os.path.exists(tool):
        if not is_root():
            return "skip check-html-links: not installed (run as root to install it with npm)"
        if shutil.which("npm") is None:
            return "skip check-html-links: npm is not installed"
        os.makedirs(PEERS, exist_ok=True)
        done = subprocess.run(["npm", "install", "--prefix", PEERS, "--no-audit", "--no-fund",
                               "--silent", "check-html-links"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if done.returncode != 0 or not os.path.exists(tool):
            return "skip check-html-links: npm install failed"
    # It reads every .html file of the folder: the twins, and nothing else.
    log = os.path.join(OUT, "check-html-links.txt")
    best = None
    for _ in range(PEER_REPEAT):
        with open(log, "wb") as out:
            seconds, _, status = run_once([tool, OUT], out, stderr=out)
        if status is None:
            return "skip check-html-links: it did not finish"
        best = seconds if best is None else min(best, seconds)
    with open(log, encoding="utf-8", errors="replace") as f:
        report = f.read()
    found = re.search(r"used by (\d+) links", report)
    reported = int(found.group(1)) if found else 0
    if reported != expected:
        return ("void check-html-links: it reported %d broken links, the twin has %d"
                % (reported, expected))
    return "ratio check-html-links/verify %.2f" % (best / verify_seconds)


def linkchecker(verify_seconds, broken):
    # It checks each distinct URL once, so it reports broken targets.
    expected = broken[1]
    tool = shutil.which("linkchecker")
    if tool is None:
        if not is_root():
            return "skip linkchecker: not installed (run as root to install it with apt-get)"
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        install = ["apt-get", "install", "-y", "-qq", "--no-install-recommends", "linkchecker"]
        if subprocess.run(install, env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode != 0:
            subprocess.run(["apt-get", "update", "-qq"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            subprocess.run(install, env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        tool = shutil.which("linkchecker")
        if tool is None:
            return "skip linkchecker: apt-get install linkchecker failed"
    # Without these it skips files above 1 MB without a word and does not
    # look at anchors at all.
    rc = os.path.join(OUT, "linkcheckerrc")
    with open(rc, "w") as f:
        f.write("[checking]\nmaxfilesizeparse=%d\nmaxfilesizedownload=%d\nthreads=10\n\n"
                "[filtering]\ncheckextern=0\n\n[AnchorCheck]\n\n[output]\nstatus=0\n"
                % (1 << 30, 1 << 30))
    limit = float(os.environ.get("LINKCHECKER_LIMIT", "900"))
    log = os.path.join(OUT, "linkchecker.csv")
    # LinkChecker drops root to nobody; the corpus and its log must be readable.
    with open(log, "wb") as out:
        seconds, _, status = run_once(
            [tool, "-f", rc, "--no-warnings", "-o", "csv", "file://" + os.path.join(OUT, "main.html")],
            out, timeout=limit, stderr=out)
    errors = 0
    with open(log, encoding="utf-8", errors="replace") as f:
        # Its own messages (on standard error) come first; the table starts
        # at its header line.
        lines = [line for line in f if not line.startswith("#")]
    start = next((i for i, line in enumerate(lines) if line.startswith("urlname;")), None)
    if start is not None:
        rows = csv.reader(lines[start:], delimiter=";")
        valid = next(rows).index("valid")
        for row in rows:
            if valid < len(row) and row[valid] == "False":
                errors += 1
    if status is None:
        if errors == 0:
            return "void linkchecker: stopped after %.0f s before it reported any link" % seconds
        return ("ratio linkchecker/verify >%.2f (stopped after %.0f s, %d of %d broken targets "
                "reported by then)" % (seconds / verify_seconds, seconds, errors, expected))
    if errors < expected:
        return ("void linkchecker: it reported %d broken targets, the twin has %d"
                % (errors, expected))
    return "ratio linkchecker/verify %.2f" % (seconds / verify_seconds)


def main():
    xrefscan = os.path.join(BUILD, "bin", "xrefscan")
    if not os.access(xrefscan, os.X_OK):
        raise SystemExit("bench_verify: %s is not built" % xrefscan)
    generate()
    env = dict(os.environ, WININI=write_win_ini())
    docs = documents()

    grep, _ = best_of(["grep", "-c", "<FRAME"] + docs, os.path.join(OUT, "grep.txt"))
    verify = [xrefscan, "verify", "--yes", "-o", os.path.join(OUT, "main.lnk"), docs[0]]
    verdicts = os.path.join(OUT, "verdicts.txt")
    # Status 2: the corpus has references that are not found, on purpose.
    cold, rss_cold = best_of(verify, verdicts, before=remove_index_files, env=env, expect=(2,))
    warm, rss_warm = best_of(verify, verdicts, env=env, expect=(2,))
    with open(verdicts) as f:
        if sum(1 for _ in f) == 0:
            raise SystemExit("bench_verify: verify reported nothing not found")

    # The machine-read output against the text, both on warm runs: what
    # the format costs, apart from index building. The runs alternate, so
    # that a change in the machine's load falls on both alike.
    as_json = verify[:2] + ["--format", "json"] + verify[2:]
    json_out = os.path.join(OUT, "verdicts.json")
    text_best = json_best = None
    for _ in range(3):
        t, _ = best_of(verify, verdicts, env=env, expect=(2,))
        j, _ = best_of(as_json, json_out, env=env, expect=(2,))
        text_best = t if text_best is None else min(text_best, t)
        json_best = j if json_best is None else min(json_best, j)
    with open(json_out) as f:
        try:
            json.load(f)
        except ValueError as e:
            raise SystemExit("bench_verify: --format json wrote no JSON document: %s" % e)

    largest = max(os.path.getsize(d) for d in docs) / (1 << 20)
    print("ratio verify/grep %.2f" % (cold / grep))
    print("ratio verify-json/verify %.2f" % (json_best / text_best))
    print("ratio verify-indexed/grep %.2f" % (warm / grep))
    print("verify-peak-rss-mb %.1f" % (max(rss_cold, rss_warm) / 1024))
    note("verify %.3f s (indexed %.3f s), grep %.3f s; memory goal %.0f MB"
         % (cold, warm, grep, 2 * largest + 64))

    expected = broken_links()
    print(check_html_links(warm, expected))
    print(linkchecker(warm, expected))
    return 0


if __name__ == "__main__":
    sys.exit(main())
