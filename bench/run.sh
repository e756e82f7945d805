#!/usr/bin/env bash
# make bench: runs every bench/bench_*.sh piece in name order, each printing
# its figures one a line ("ratio NAME X.XX", "peak-rss-mb X"), those with a
# goal followed by it and whether it is met.
#   bench/run.sh BUILD_DIR   (relative to the checkout, or absolute)
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
case $build in /*) ;; *) build="$PWD/$build" ;; esac
export ZUVA_BUILD="$build" ZUVA_ROOT="$PWD"
mkdir -p out/bench
# A piece that fails (a program it times is missing from an older build)
# does not keep the others from printing their figures.
status=0
for piece in bench/bench_*.sh; do
  [ -e "$piece" ] || continue
  bash "$piece" || { echo "failed: $piece" >&2; status=1; }
done
# lsp-diagnostics-ms: the language server after an edit of a 4 MB document.
python3 bench/bench_lsp.py || { echo "failed: bench/bench_lsp.py" >&2; status=1; }
exit $status
