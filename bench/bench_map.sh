#!/usr/bin/env bash
# map-set-s: `xrefscan map --documents-only` over the 2,000-document set
# (bench/bench_map.py tells the details).
set -euo pipefail
: "${ZUVA_BUILD:?}" "${ZUVA_ROOT:?}"
exec /usr/bin/python3 "$ZUVA_ROOT/bench/bench_map.py"
