#!/usr/bin/env python3
"""Whole `xrefscan verify` runs over two generated corpora, against grep and
against other link checkers run on the corpora's HTML twins.

The large document: out/bench/verify holds a 64 MB document with references
into four others (bench/gen_corpus.py). The documentation set:
out/bench/set holds 2,000 documents of 50 to 200 KB that refer into a hub
and nine others each, verified through one domain list, and out/bench/set250
the same shape with 250 documents (bench/gen_set.py). Each corpus is
generated once and kept (delete its folder to generate it anew).

Prints, one a line, each figure with its goal and whether it is met:
  ratio verify/grep X.XX            the large document, index files built in
                                    the run / grep -c '<FRAME' over the files
  ratio verify-json/verify X.XX     --format json / the text output, index files there
  ratio verify-indexed/grep X.XX    the large document with the index files there
  verify-peak-rss-mb X              the largest resident size of one process
                                    of a verify run (a worker, with --jobs)
  ratio PEER/verify X.XX            for each peer that ran and really checked the links
  ratio verify-set/grep X.XX        the set, index files there / grep over its documents
  ratio verify-set-fresh/grep X.XX  the set without index files and reports
                                    (both made in the run)
  ratio set-scaling X.XX            time per document at 2,000 documents over
                                    time per document at 250, both fresh
  verify-set-peak-rss-mb X          as verify-peak-rss-mb, on the set
  ratio check-html-links/verify-set X.XX  the peer on the set's twin
  jobs-output, jobs-output-set      whether a run with --jobs N gives exactly what
                                    --jobs 1 gives (exit status, standard output,
                                    standard error apart from the time, reports and
                                    index files), from a fresh start
  skip PEER: WHY                    for a peer that could not be installed or run
and last a line naming the figures whose goal is not met.

When `xrefscan verify --help` lists --jobs, every run is given
`--jobs N` (N: BENCH_JOBS, otherwise the number of cores, at most 16), and
the memory goal holds for each of its processes.

Peers are installed only when this runs as root: the npm package
check-html-links into out/bench/peers, Debian's linkchecker with apt-get.

Environment: ZUVA_BUILD (the build directory), ZUVA_ROOT (the checkout);
BENCH_JOBS (above); LINKCHECKER_LIMIT, the seconds LinkChecker gets on the
large document (default 900), LINKCHECKER_SET_LIMIT the same on the set
(default 60). A peer stopped at its limit has not finished, so only a lower
bound is printed ("ratio linkchecker/verify >X.XX"), and only when it was
seen checking. Timings are the best of several runs; their spread goes to
standard error, for telling how loaded the machine was.
"""
import csv
import hashlib
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.environ.get("ZUVA_ROOT") or os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("ZUVA_BUILD") or os.path.join(ROOT, "build")
OUT = os.path.join(ROOT, "out", "bench", "verify")
SET = os.path.join(ROOT, "out", "bench", "set")
SET_SMALL = os.path.join(ROOT, "out", "bench", "set250")
PEERS = os.path.join(ROOT, "out", "bench", "peers")
OTHERS = ["other1", "other2", "other3", "other4"]
SET_SEED = 1
SET_COUNT = 2000
SET_SMALL_COUNT = 250
# Runs of grep and of verify take a fraction of a second and the machine
# may be shared: the best of several runs is the figure. A run over the
# whole set takes seconds, a peer tens of seconds.
REPEAT = 9
SET_REPEAT = 5
PEER_REPEAT = 3
SET_PEER_REPEAT = 2

MISSED = []  # the figures whose goal is not met, for the last line


def note(text):
    sys.stderr.write("bench_verify: %s\n" % text)


def figure(name, value, op, goal, text=None):
    """Prints NAME VALUE with its goal; remembers a goal that is not met."""
    met = value <= goal if op == "<=" else value >= goal
    if not met:
        MISSED.append(name.split()[-1])
    print("%s %s (goal %s %g: %s)" % (name, text or "%.2f" % value, op, goal,
                                      "met" if met else "NOT MET"))


# ---- the corpora ----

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


def generate_set(folder, count):
    """Generates the set in folder unless it is there; returns its set.json."""
    meta_path = os.path.join(folder, "set.json")
    try:
        with open(meta_path, encoding="utf-8") as f:
            meta = json.load(f)
        if meta.get("seed") == SET_SEED and meta.get("count") == count:
            return meta
    except (OSError, ValueError):
        pass
    note("generating a set of %d documents in %s" % (count, folder))
    subprocess.run([sys.executable, os.path.join(ROOT, "bench", "gen_set.py"), "--seed",
                    str(SET_SEED), "--count", str(count), "--out", folder], check=True,
                   stdout=subprocess.DEVNULL)
    with open(meta_path, encoding="utf-8") as f:
        return json.load(f)


def documents():
    return [os.path.join(OUT, n + ".ide") for n in ["main"] + OTHERS]


def write_win_ini(folder):
    path = os.path.join(folder, "win.ini")
    with open(path, "w") as f:
        f.write("[Drives]\nZ=%s\n\n[ZUVA]\nApplDir=Z:\n" % os.path.join(ROOT, "product"))
    return path


def jobs_option(xrefscan):
    """(--jobs N, N) when the verify command takes --jobs, else ([], 1)."""
    done = subprocess.run([xrefscan, "verify", "--help"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True)
    if not re.search(r"^\s*--jobs\b", done.stdout, re.M):
        return [], 1
    # The cores this process may run on, as the command's own default counts
    # them: under taskset or a cpuset os.cpu_count() still says all.
    n = int(os.environ.get("BENCH_JOBS") or min(len(os.sched_getaffinity(0)) or 1, 16))
    return ["--jobs", str(n)], n


# ---- measuring ----

def run_once(cmd, stdout, env=None, timeout=None, stderr=subprocess.DEVNULL, cwd=OUT):
    """Runs cmd; returns (seconds, peak RSS in KB, status or None when stopped).
    The peak is that of the largest single process of the tree."""
    start = time.monotonic()
    proc = subprocess.Popen(cmd, cwd=cwd, stdout=stdout, stderr=stderr,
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


def spread(what, times):
    note("%-22s best %.3f s, median %.3f s, worst %.3f s of %d runs"
         % (what, min(times), statistics.median(times), max(times), len(times)))


# Output goes to a file: GNU grep stops at the first match when its output
# is /dev/null.
def best_of(what, cmd, output, before=None, env=None, expect=(0,), cwd=OUT, repeat=REPEAT):
    times, peak = [], 0
    for _ in range(repeat):
        if before:
            before()
        with open(output, "wb") as out:
            seconds, rss, status = run_once(cmd, out, env, cwd=cwd)
        if status not in expect:
            raise SystemExit("bench_verify: %s exited with %s" % (" ".join(cmd), status))
        times.append(seconds)
        peak = max(peak, rss)
    spread(what, times)
    return min(times), peak


def remove_made_files(folder, extensions=(".frm",)):
    """What removes, before a run, the files of folder that runs make."""
    def remove():
        for name in os.listdir(folder):
            if name.lower().endswith(extensions):
                os.remove(os.path.join(folder, name))
    return remove


def has_verdicts(path):
    with open(path) as f:
        if sum(1 for _ in f) == 0:
            raise SystemExit("bench_verify: verify reported nothing not found in %s" % path)


# ---- the same output with one job and with many ----

def made_files(folder):
    """Digests of the index files and reports in folder, by name."""
    out = {}
    for name in sorted(os.listdir(folder)):
        if name.lower().endswith((".frm", ".lnk")):
            with open(os.path.join(folder, name), "rb") as f:
                out[name] = hashlib.sha256(f.read()).hexdigest()
    return out


def observed_run(cmd, folder, env, before):
    """What a user sees of one run: its exit status, its standard output, its
    standard error without the summary's time, and the files it leaves."""
    before()
    stdout, stderr = os.path.join(folder, "jobs-stdout.txt"), os.path.join(folder, "jobs-stderr.txt")
    with open(stdout, "wb") as out, open(stderr, "wb") as err:
        _, _, status = run_once(cmd, out, env, stderr=err, cwd=folder)
    with open(stdout, "rb") as f:
        printed = f.read()
    with open(stderr, "rb") as f:
        told = re.sub(rb"(?m)^xrefscan: done in [0-9.]+ s$", b"xrefscan: done in - s", f.read())
    return status, printed, told, made_files(folder)


def same_as_one_job(name, xrefscan, jobs, folder, args, env, before):
    """Prints whether verify with --jobs N gives what --jobs 1 gives."""
    if not jobs:
        print("skip %s: verify has no --jobs" % name)
        return
    serial = observed_run([xrefscan, "verify", "--yes", "--jobs", "1"] + args, folder, env, before)
    parallel = observed_run([xrefscan, "verify", "--yes"] + jobs + args, folder, env, before)
    parts = ("the exit status", "standard output", "standard error", "the reports or index files")
    differs = [part for part, a, b in zip(parts, serial, parallel) if a != b]
    if differs:
        MISSED.append(name)
    print("%s %s (goal: as with --jobs 1: %s)"
          % (name, "differs in " + ", ".join(differs) if differs else "same",
             "NOT MET" if differs else "met"))


# ---- what an HTML twin holds, counted here without any peer ----

def broken_links(folder, names):
    """Links of the twin whose file or anchor does not exist, and how many
    distinct targets they name. Counted in a process of its own: a child
    started by a process that once held the whole twin would carry that
    process's peak into its own peak resident size."""
    done = subprocess.run([sys.executable, os.path.abspath(__file__), "--broken-links", folder]
                          + names, stdout=subprocess.PIPE, check=True, text=True)
    broken, targets = done.stdout.split()
    return int(broken), int(targets)


def count_broken_links(folder, names):
    ids, links = {}, []
    for name in names:
        with open(os.path.join(folder, name + ".html"), encoding="ascii") as f:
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
            missing = not os.path.exists(os.path.join(folder, path))
        if missing:
            broken += 1
            targets.add((path, anchor))
    return broken, len(targets)


# ---- peers ----
#
# Each gives (figure text, ratio or None): the text is printed as it is when
# there is no ratio (a skip, or a void run).

def is_root():
    return os.geteuid() == 0


def check_html_links(folder, verify_seconds, broken, name, repeat):
    expected = broken[0]
    tool = os.path.join(PEERS, "node_modules", ".bin", "check-html-links")
    if not os.path.exists(tool):
        if not is_root():
            return "skip check-html-links: not installed (run as root to install it with npm)", None
        if shutil.which("npm") is None:
            return "skip check-html-links: npm is not installed", None
        os.makedirs(PEERS, exist_ok=True)
        done = subprocess.run(["npm", "install", "--prefix", PEERS, "--no-audit", "--no-fund",
                               "--silent", "check-html-links"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if done.returncode != 0 or not os.path.exists(tool):
            return "skip check-html-links: npm install failed", None
    # It reads every .html file of the folder: the twins, and nothing else.
    log = os.path.join(folder, "check-html-links.txt")
    times = []
    for _ in range(repeat):
        with open(log, "wb") as out:
            seconds, _, status = run_once([tool, folder], out, stderr=out, cwd=folder)
        if status is None:
            return "skip check-html-links: it did not finish", None
        times.append(seconds)
    spread("check-html-links", times)
    with open(log, encoding="utf-8", errors="replace") as f:
        report = f.read()
    found = re.search(r"used by (\d+) links", report)
    reported = int(found.group(1)) if found else 0
    if reported != expected:
        return ("void check-html-links: it reported %d broken links, the twin has %d"
                % (reported, expected)), None
    ratio = min(times) / verify_seconds
    return "ratio check-html-links/%s" % name, ratio


def linkchecker(folder, start_page, verify_seconds, broken, name, limit):
    # It checks each distinct URL once, so it reports broken targets.
    expected = broken[1]
    tool = shutil.which("linkchecker")
    if tool is None:
        if not is_root():
            return "skip linkchecker: not installed (run as root to install it with apt-get)", None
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
            return "skip linkchecker: apt-get install linkchecker failed", None
    # Without these it skips files above 1 MB without a word and does not
    # look at anchors at all.
    rc = os.path.join(folder, "linkcheckerrc")
    with open(rc, "w") as f:
        f.write("[checking]\nmaxfilesizeparse=%d\nmaxfilesizedownload=%d\nthreads=10\n\n"
                "[filtering]\ncheckextern=0\n\n[AnchorCheck]\n\n[output]\nstatus=0\n"
                % (1 << 30, 1 << 30))
    log = os.path.join(folder, "linkchecker.csv")
    # LinkChecker drops root to nobody; the corpus and its log must be readable.
    with open(log, "wb") as out:
        seconds, _, status = run_once(
            [tool, "-f", rc, "--no-warnings", "-o", "csv",
             "file://" + os.path.join(folder, start_page)],
            out, timeout=limit, stderr=out, cwd=folder)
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
    label = "ratio linkchecker/%s" % name
    if status is None:
        if errors == 0:
            return ("void linkchecker: stopped after %.0f s before it reported any link"
                    % seconds), None
        # A lower bound: it is met when even the bound reaches the goal.
        ratio = seconds / verify_seconds
        return label, ratio, (">%.2f (stopped after %.0f s, %d of %d broken targets "
                              "reported by then)" % (ratio, seconds, errors, expected))
    if errors < expected:
        return ("void linkchecker: it reported %d broken targets, the twin has %d"
                % (errors, expected)), None
    return label, seconds / verify_seconds


def print_peer(result):
    text, ratio = result[0], result[1]
    if ratio is None:
        print(text)
        return
    if len(result) > 2 and ratio < 100:
        # Stopped before the bound reached the goal: whether it is met is
        # not known.
        MISSED.append(text.split()[-1] + " (unknown)")
        print("%s %s (goal >= 100: not known, it was stopped too soon)" % (text, result[2]))
        return
    figure(text, ratio, ">=", 100, result[2] if len(result) > 2 else None)


def memory(name, peak_kb, largest_bytes, workers):
    goal = round(2 * largest_bytes / (1 << 20) + 64, 1)
    figure(name, peak_kb / 1024, "<=", goal, "%.1f" % (peak_kb / 1024))
    if workers > 1:
        note("%s: the goal is per process, %d workers" % (name, workers))


# ---- the two corpora ----

def bench_large_document(xrefscan, jobs, workers):
    generate()
    env = dict(os.environ, WININI=write_win_ini(OUT))
    docs = documents()

    grep, _ = best_of("grep", ["grep", "-c", "<FRAME"] + docs, os.path.join(OUT, "grep.txt"))
    verify = [xrefscan, "verify", "--yes"] + jobs + ["-o", os.path.join(OUT, "main.lnk"),
                                                      docs[0]]
    verdicts = os.path.join(OUT, "verdicts.txt")
    # Status 2: the corpus has references that are not found, on purpose.
    cold, rss_cold = best_of("verify", verify, verdicts, before=remove_made_files(OUT),
                             env=env, expect=(2,))
    warm, rss_warm = best_of("verify-indexed", verify, verdicts, env=env, expect=(2,))
    has_verdicts(verdicts)

    # The machine-read output against the text, both on warm runs: what
    # the format costs, apart from index building. The runs alternate, so
    # that a change in the machine's load falls on both alike.
    as_json = verify[:2] + ["--format", "json"] + verify[2:]
    json_out = os.path.join(OUT, "verdicts.json")
    text_best = json_best = None
    for _ in range(3):
        t, _ = best_of("verify (text)", verify, verdicts, env=env, expect=(2,))
        j, _ = best_of("verify --format json", as_json, json_out, env=env, expect=(2,))
        text_best = t if text_best is None else min(text_best, t)
        json_best = j if json_best is None else min(json_best, j)
    with open(json_out) as f:
        try:
            json.load(f)
        except ValueError as e:
            raise SystemExit("bench_verify: --format json wrote no JSON document: %s" % e)

    figure("ratio verify/grep", cold / grep, "<=", 5)
    figure("ratio verify-json/verify", json_best / text_best, "<=", 1.05)
    print("ratio verify-indexed/grep %.2f" % (warm / grep))
    memory("verify-peak-rss-mb", max(rss_cold, rss_warm), max(os.path.getsize(d) for d in docs),
           workers)
    note("verify %.3f s (indexed %.3f s), grep %.3f s" % (cold, warm, grep))
    sys.stdout.flush()

    same_as_one_job("jobs-output", xrefscan, jobs, OUT,
                    ["-o", os.path.join(OUT, "main.lnk"), docs[0]], env, remove_made_files(OUT))
    sys.stdout.flush()

    expected = broken_links(OUT, ["main"] + OTHERS)
    # Against the run with the index files there: a peer keeps no index.
    print_peer(check_html_links(OUT, warm, expected, "verify", PEER_REPEAT))
    sys.stdout.flush()
    limit = float(os.environ.get("LINKCHECKER_LIMIT", "900"))
    print_peer(linkchecker(OUT, "main.html", warm, expected, "verify", limit))
    sys.stdout.flush()


def verify_set(xrefscan, jobs, folder, count, repeat):
    """(fresh seconds, indexed seconds, peak RSS KB, grep seconds, set.json)."""
    meta = generate_set(folder, count)
    env = dict(os.environ, WININI=write_win_ini(folder))
    with open(os.path.join(folder, "set.lst")) as f:
        docs = [line.strip() for line in f if line.strip()]
    grep, _ = best_of("grep (%d)" % count, ["grep", "-c", "<FRAME"] + docs,
                      os.path.join(folder, "grep.txt"), cwd=folder)
    # No -o: each entry writes its own report beside its document, as a
    # set is verified, and as lets --jobs run entries side by side.
    verify = [xrefscan, "verify", "--yes"] + jobs + ["set.lst"]
    verdicts = os.path.join(folder, "verdicts.txt")
    # Fresh is the set as a clean checkout has it: no index files and no
    # reports. Indexed is the set verified again: both are there.
    fresh, rss_fresh = best_of("verify-set-fresh (%d)" % count, verify, verdicts,
                               before=remove_made_files(folder, (".frm", ".lnk")), env=env,
                               expect=(2,), cwd=folder, repeat=repeat)
    warm, rss_warm = best_of("verify-set (%d)" % count, verify, verdicts, env=env,
                             expect=(2,), cwd=folder, repeat=repeat)
    has_verdicts(verdicts)
    return fresh, warm, max(rss_fresh, rss_warm), grep, meta


def bench_set(xrefscan, jobs, workers):
    fresh, warm, rss, grep, meta = verify_set(xrefscan, jobs, SET, SET_COUNT, SET_REPEAT)
    small_fresh, _, _, _, _ = verify_set(xrefscan, jobs, SET_SMALL, SET_SMALL_COUNT, REPEAT)
    figure("ratio verify-set/grep", warm / grep, "<=", 5)
    figure("ratio verify-set-fresh/grep", fresh / grep, "<=", 8)
    figure("ratio set-scaling", (fresh / SET_COUNT) / (small_fresh / SET_SMALL_COUNT), "<=", 1.2)
    largest = max(d["bytes"] for d in meta["documents"].values())
    memory("verify-set-peak-rss-mb", rss, largest, workers)
    note("set of %d: fresh %.3f s, indexed %.3f s, grep %.3f s; set of %d fresh %.3f s"
         % (SET_COUNT, fresh, warm, grep, SET_SMALL_COUNT, small_fresh))
    # Fresh: the index files are built by the workers side by side.
    same_as_one_job("jobs-output-set", xrefscan, jobs, SET, ["set.lst"],
                    dict(os.environ, WININI=os.path.join(SET, "win.ini")),
                    remove_made_files(SET, (".frm", ".lnk")))
    sys.stdout.flush()

    names = [n[:-len(".ide")] for n in open(os.path.join(SET, "set.lst")).read().split()]
    expected = broken_links(SET, names)
    print_peer(check_html_links(SET, warm, expected, "verify-set", SET_PEER_REPEAT))
    sys.stdout.flush()
    limit = float(os.environ.get("LINKCHECKER_SET_LIMIT", "60"))
    print_peer(linkchecker(SET, "hub.html", warm, expected, "verify-set", limit))
    sys.stdout.flush()


def main():
    if sys.argv[1:2] == ["--broken-links"]:
        print("%d %d" % count_broken_links(sys.argv[2], sys.argv[3:]))
        return 0
    xrefscan = os.path.join(BUILD, "bin", "xrefscan")
    if not os.access(xrefscan, os.X_OK):
        raise SystemExit("bench_verify: %s is not built" % xrefscan)
    jobs, workers = jobs_option(xrefscan)
    note("verify runs with %s" % (" ".join(jobs) if jobs else "no --jobs (not offered)"))
    bench_large_document(xrefscan, jobs, workers)
    bench_set(xrefscan, jobs, workers)
    if MISSED:
        print("goals not met (verify): %s" % ", ".join(MISSED))
    else:
        print("goals met (verify): all")
    return 0


if __name__ == "__main__":
    sys.exit(main())
