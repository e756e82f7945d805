#!/usr/bin/env python3
"""The language server on a 4 MB document: how long from the end of the
debounce to the published diagnostics after an edit.

out/bench/lsp holds a 4 MB document with references into a second one
(bench/gen_corpus.py), generated once and kept. The server is started with
a debounce of 0 ms, the document opened, and then one character is typed
into a frame reference in the middle of the document (an incremental
change, as editors send them) and typed back, several times; each time is
taken from the change sent to its diagnostics received, so it holds the
server's whole work after the debounce and the transfer both ways.

Prints:
  lsp-diagnostics-ms X   the median over the edits (goal: at most 50)
The spread goes to standard error.

Environment: ZUVA_BUILD (the build directory), ZUVA_ROOT (the checkout).
"""
import os
import statistics
import subprocess
import sys
import time

ROOT = os.environ.get("ZUVA_ROOT") or os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("ZUVA_BUILD") or os.path.join(ROOT, "build")
OUT = os.path.join(ROOT, "out", "bench", "lsp")
EDITS = 15
GOAL_MS = 50.0

sys.path.insert(0, os.path.join(ROOT, "tests", "lsp"))
from lsp_client import Client, uri  # noqa: E402


def note(text):
    sys.stderr.write("bench_lsp: %s\n" % text)


def generate():
    if os.path.exists(os.path.join(OUT, "main.meta.json")):
        return
    gen = os.path.join(ROOT, "bench", "gen_corpus.py")
    note("generating the corpus in %s" % OUT)
    subprocess.run([sys.executable, gen, "--seed", "7", "--size-mb", "1", "--out", OUT,
                    "--name", "other"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([sys.executable, gen, "--seed", "7", "--size-mb", "4", "--out", OUT,
                    "--name", "main", "--refs-into", "other"], check=True,
                   stdout=subprocess.DEVNULL)


def main():
    generate()
    winini = os.path.join(OUT, "win.ini")
    with open(winini, "w") as f:
        f.write("[Drives]\nZ=%s\n\n[ZUVA]\nApplDir=Z:\n" % os.path.join(ROOT, "product"))
    env = dict(os.environ, WININI=winini)
    main_ide = os.path.join(OUT, "main.ide")
    with open(main_ide, "rb") as f:
        text = f.read().decode("latin-1")
    # A NEXT value halfway through: typing into it changes a verdict.
    at = text.find('NEXT="', len(text) // 2) + len('NEXT="')
    line = text.count("\n", 0, at)
    character = at - (text.rfind("\n", 0, at) + 1)
    client = Client(os.path.join(BUILD, "bin", "xrefscan"), OUT, env)
    try:
        client.initialize(OUT, {"debounceMs": 0})
        client.open(main_ide, text)
        client.diagnostics(main_ide, timeout=120)
        times = []
        for n in range(EDITS):
            typing = n % 2 == 0
            change = {"range": {"start": {"line": line, "character": character},
                                "end": {"line": line, "character": character + (0 if typing else 1)}},
                      "text": "x" if typing else ""}
            started = time.monotonic()
            client.notify("textDocument/didChange", {
                "textDocument": {"uri": uri(main_ide), "version": n + 2},
                "contentChanges": [change]})
            client.diagnostics(main_ide, timeout=60)
            times.append((time.monotonic() - started) * 1000.0)
        client.finish()
    finally:
        client.kill()
    median = statistics.median(times)
    note("%d edits of a %.1f MB document: %.1f to %.1f ms" %
         (EDITS, len(text) / (1 << 20), min(times), max(times)))
    print("lsp-diagnostics-ms %.1f (goal <= %g: %s)" %
          (median, GOAL_MS, "met" if median <= GOAL_MS else "NOT MET"))


if __name__ == "__main__":
    main()
