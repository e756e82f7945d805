#!/usr/bin/env bash
# ratio frmnote/linepass: FRMNOTE on a 64 MB, 4,096-frame document with a
# 100,000-line report, against the plain line pass over the same files
# (bench/bench_frmnote.py tells the details).
set -euo pipefail
: "${ZUVA_BUILD:?}" "${ZUVA_ROOT:?}"
exec python3 "$ZUVA_ROOT/bench/bench_frmnote.py"
