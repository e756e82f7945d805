#!/usr/bin/env bash
# Loading a 64 MB IDE document (31,999 frames): the build of its frame index,
# the load with a current index file, the scan, and the memory of one load,
# each against the plain tool that does the least of the same work.
#   ZUVA_BUILD=build ZUVA_ROOT=. bash bench/bench_load.sh
# Prints "ratio NAME X.XX" and "peak-rss-mb X" lines; details on stderr.
set -euo pipefail
: "${ZUVA_BUILD:?set ZUVA_BUILD to the build directory}"
: "${ZUVA_ROOT:?set ZUVA_ROOT to the source directory}"
out="$ZUVA_ROOT/out/bench"
bench="$ZUVA_BUILD/bin/load_bench"
doc="$out/load64.ide"
mkdir -p "$out"
if [ ! -x "$bench" ]; then
  echo "bench_load: $bench is not built" >&2
  exit 1
fi
if [ ! -s "$doc" ]; then
  python3 "$ZUVA_ROOT/bench/gen_corpus.py" --seed 1 --size-mb 64 --frames 31999 \
    --out "$out" --name load64 >&2
fi
"$bench" "$doc"
