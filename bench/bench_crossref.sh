#!/usr/bin/env bash
# ratio crossref-scaling: a verify-all walk over a document with 5,000
# references into two other documents, with those documents four times
# larger against their normal size. Both corpora are generated once and
# kept under out/bench/crossref/ (delete the folder to generate them anew).
set -euo pipefail
: "${ZUVA_BUILD:?}" "${ZUVA_ROOT:?}"
bench="$ZUVA_BUILD/bin/crossref_bench"
if [ ! -x "$bench" ]; then
  echo "bench_crossref: $bench is not built" >&2
  exit 1
fi
out="$ZUVA_ROOT/out/bench/crossref"
generate() {  # DIR SCALE
  local dir=$1 scale=$2
  [ -f "$dir/main.meta.json" ] && return 0
  mkdir -p "$dir"
  for other in other1 other2; do
    python3 "$ZUVA_ROOT/bench/gen_corpus.py" --seed 7 --size-mb 8 --scale "$scale" \
      --out "$dir" --name "$other" >/dev/null
  done
  python3 "$ZUVA_ROOT/bench/gen_corpus.py" --seed 7 --size-mb 4 --out "$dir" --name main \
    --refs-into other1 other2 --cross-refs 5000 >/dev/null
}
generate "$out/normal" 1
generate "$out/large" 4
"$bench" "$out/normal" "$out/large"
