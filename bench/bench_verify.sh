#!/usr/bin/env bash
# ratio verify/grep, verify-peak-rss-mb and ratio PEER/verify: a whole
# `xrefscan verify` run over the generated corpus (bench/bench_verify.py
# tells the details).
set -euo pipefail
: "${ZUVA_BUILD:?}" "${ZUVA_ROOT:?}"
exec python3 "$ZUVA_ROOT/bench/bench_verify.py"
