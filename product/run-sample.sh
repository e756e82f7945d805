#!/usr/bin/env bash
# make run: verifies the sample documentation set (examples/) with the
# product kit (product/) and shows the report and the references not found.
#
#   bash product/run-sample.sh BUILD_DIR
#
# Everything the run writes (the copy of the documents, their .FRM
# indexes, the picture link file, WIN.INI and the report) goes to
# BUILD_DIR/sample, or to $ZUVA_SAMPLE_DIR when that is set; the source
# tree is only read. The sample has broken references on purpose, so the
# verifier's status 2 counts as success here.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
xrefscan=$build/bin/xrefscan

if [ ! -x "$xrefscan" ]; then
  echo "run-sample: $xrefscan is missing; building it"
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" >/dev/null
  cmake --build "$build" --target xrefscan -j "$(nproc 2>/dev/null || echo 2)"
fi

sample=${ZUVA_SAMPLE_DIR:-$build/sample}
rm -rf "$sample"
mkdir -p "$sample/docs"
cp -R "$root/examples/." "$sample/docs/"
python3 "$root/examples/make-piclink.py" "$sample/docs/pictures/tour.pic"

# Drive Z: is the product kit and S: the sample, so that ApplDir and the
# domain list's $(SAMPLE) stay short wherever the checkout lies.
cat >"$sample/win.ini" <<EOF
[Drives]
Z=$root/product
S=$sample/docs

[ZUVA]
ApplDir=Z:
SAMPLE=S:
XrefUserId=00001
EOF
export WININI=$sample/win.ini

report=$sample/report.lnk
status=0
(cd "$sample" && "$xrefscan" verify --all-messages --append -o "$report" "$sample/docs/docs.lst") \
  >"$sample/not-found.txt" 2>"$sample/messages.txt" || status=$?

echo "== Report: $report"
tr -d '\r' <"$report"
echo
echo "== References not found (standard output of xrefscan verify)"
cat "$sample/not-found.txt"
echo
echo "== Messages (standard error)"
cat "$sample/messages.txt"
echo
# The map of the set, when Graphviz is there to lay it out.
if (cd "$sample" && "$xrefscan" map -o "$sample/map.svg" "$sample/docs/docs.lst") 2>"$sample/map-messages.txt"; then
  echo "== Map of the set: $sample/map.svg"
else
  echo "== No map of the set: $(tail -n 1 "$sample/map-messages.txt")"
fi
echo
case $status in
  0) echo "xrefscan verify: every reference was found (status 0)" ;;
  2) echo "xrefscan verify: some references were not found (status 2), as the sample intends" ;;
  *) echo "xrefscan verify failed with status $status" >&2
     exit 1 ;;
esac
