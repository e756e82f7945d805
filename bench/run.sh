#!/usr/bin/env bash
# make bench: runs every bench/bench_*.sh piece in name order, each printing
# its figures one a line ("ratio NAME X.XX", "peak-rss-mb X").
#   bench/run.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
export ZUVA_BUILD="$PWD/$build" ZUVA_ROOT="$PWD"
mkdir -p out/bench
for piece in bench/bench_*.sh; do
  [ -e "$piece" ] || continue
  bash "$piece"
done
