#!/usr/bin/env python3
"""Writes an error report in the shape the SGML parser gives FRMNOTE: pairs
of lines, a message line that names the IDE file's line ("sgmls: SGML error
at NAME, line N at ...:") and the text of the error, now and then a message
that names no line, and the line numbers rising through the IDE file as the
parser walks it.

The same options give the same bytes.

  gen_sgmls_report.py --seed 1 --lines 100000 --ide out/bench/frmnote/doc.ide \\
                      --out out/bench/frmnote/doc.err
"""

import argparse
import os
import random
import sys

ERRORS = (
    "end tag for \"P\" omitted, but OMITTAG NO was specified",
    "document type does not allow element \"HOTSPOT\" here",
    "reference to non-existent ID \"INTRO\"",
    "character data is not allowed here",
    "value of attribute \"POS\" must be a number",
    "there is no attribute \"BOARDNO\"",
    "element \"GRAPHIC\" undefined",
)
AT = ("\">\"", "\"</P>\"", "\"LABEL\"", "\"<\"", "record end")


def count_lines(path):
    lines, tail = 0, b""
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            lines += block.count(b"\n")
            tail = block[-1:]
    return lines + (1 if tail not in (b"", b"\n") else 0)


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--lines", type=int, default=100000, help="lines of the report")
    p.add_argument("--ide", required=True, help="the IDE file the report is about")
    p.add_argument("--out", required=True)
    args = p.parse_args(argv)
    rng = random.Random("%d:report:%d" % (args.seed, args.lines))
    ide_lines = max(1, count_lines(args.ide))
    name = os.path.basename(args.ide)
    messages = args.lines // 2
    where = sorted(rng.randint(1, ide_lines) for _ in range(messages))
    out = []
    for line in where:
        if rng.random() < 0.03:
            out.append("sgmls: Warning: %s\n" % rng.choice(ERRORS))
        else:
            out.append("sgmls: SGML error at %s, line %d at %s:\n" % (name, line, rng.choice(AT)))
        out.append("        %s\n" % rng.choice(ERRORS))
    while len(out) < args.lines:
        out.append("sgmls: %d errors\n" % messages)
    with open(args.out, "w", encoding="ascii", newline="\n") as f:
        f.writelines(out)
    print("%s: %d lines about %d lines of %s" % (args.out, len(out), ide_lines, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
