#!/usr/bin/env bash
# Whole `xrefscan verify` runs: the large document (ratio verify/grep,
# verify-indexed/grep, verify-json/verify, verify-peak-rss-mb, PEER/verify)
# and the 2,000-document set (ratio verify-set/grep, verify-set-fresh/grep,
# set-scaling, verify-set-peak-rss-mb, PEER/verify-set), each with its goal
# (bench/bench_verify.py tells the details).
set -euo pipefail
: "${ZUVA_BUILD:?}" "${ZUVA_ROOT:?}"
exec python3 "$ZUVA_ROOT/bench/bench_verify.py"
