# The sample set as a map and as the html page, read by real consumers: the
# graph as data, and the page loaded in headless Chromium, whose scripts
# apply the filters a query string names; a screenshot of the page is kept
# in the build directory (sample-page.png) for a person to look at.
# Usage: bash xrefscan_map_page_test.sh SOURCE_DIR BINARY_DIR
set -u

SRC=$1
BIN=$2
XREFSCAN=$BIN/bin/xrefscan
[ -x "$XREFSCAN" ] || { echo "FAIL: $XREFSCAN is not built"; exit 1; }
PY=/usr/bin/python3
T=$(mktemp -d "${TMPDIR:-/tmp}/map-page-XXXXXX")
trap 'rm -rf "$T"' EXIT
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

ZUVA_SAMPLE_DIR=$T/sample bash "$SRC/product/run-sample.sh" "$BIN" >"$T/run.txt" 2>&1 ||
  { cat "$T/run.txt"; echo "FAIL: make run's script failed"; exit 1; }
export WININI=$T/sample/win.ini
cd "$T/sample" || exit 1

# make run draws the map too.
[ -s "$T/sample/map.svg" ] || fail "make run wrote no map.svg: $(cat "$T/sample/map-messages.txt")"

"$XREFSCAN" map --format json -o "$T/map.json" docs/docs.lst || fail "map --format json failed"
"$PY" -m jsonschema -i "$T/map.json" "$SRC/schema/xrefscan-map.schema.json" || fail "the map does not meet its schema"
"$PY" - "$T/map.json" <<'PY' || fail "the sample's graph is not what the sample holds"
import json, sys
g = json.load(open(sys.argv[1]))
frames = {d["relative"]: [f["label"] for f in d["frames"]] for d in g["documents"]}
assert frames == {
    "docs/manual.ide": ["CONTENTS", "INSTALLING", "GUIDED TOUR"],
    "docs/tutorial.ide": ["LESSON 1", "LESSON 2"],
    "docs/glossary.ide": ["TERMS", "MORE TERMS"],
}, frames
broken = sorted((g["documents"][e["from"]["document"]]["relative"], e["kind"], e["target"])
                for e in g["edges"] if e["broken"])
assert broken == [
    ("docs/manual.ide", "cross-document", "!tutorial.ide!LESSON 9"),
    ("docs/manual.ide", "file", "pictures/closeup.bmp"),
    ("docs/manual.ide", "file", "sounds/welcome.wav"),
    ("docs/manual.ide", "hotspot", "Troubleshooting"),
    ("docs/manual.ide", "link", "SUMMARY"),
    ("docs/manual.ide", "program", "tools/configure -all"),
    ("docs/tutorial.ide", "link", "LESSON 3"),
], broken
cross = sorted((g["documents"][e["from"]["document"]]["relative"], e["target"])
               for e in g["edges"] if e["kind"] == "cross-document" and not e["broken"])
assert ("docs/manual.ide", "!glossary.ide!TERMS") in cross, cross
assert g["reachabilityKnown"] and all(f["reachable"] for d in g["documents"] for f in d["frames"])
PY

"$XREFSCAN" verify --yes --quiet --unreachable --format html docs/docs.lst >"$T/page.html" 2>"$T/page.err"
[ $? -eq 2 ] || fail "verify --format html did not end with status 2: $(cat "$T/page.err")"
grep -q '<svg' "$T/page.html" || fail "the page holds no map"
if grep -Eq '(src|href)="(https?:)?//' "$T/page.html"; then fail "the page loads something from the network"; fi

CHROMIUM=$(command -v chromium || true)
if [ -z "$CHROMIUM" ]; then
  echo "SKIP: Chromium is not installed (Debian's package chromium); the page was not loaded"
  exit $((fails > 0))
fi
dom() {  # the page's DOM after its scripts ran, with the query string $1
  timeout 60 "$CHROMIUM" --headless --no-sandbox --disable-gpu --user-data-dir="$T/profile" \
    --virtual-time-budget=3000 --dump-dom "file://$T/page.html$1" 2>/dev/null
}
rows() {  # rows of the table shown, and the count the page says it shows
  "$PY" -c '
import sys, html.parser
class P(html.parser.HTMLParser):
    shown = 0; hidden = 0; count = None; grab = False
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "tr" and "data-kind" in a:
            if "hidden" in a: P.hidden += 1
            else: P.shown += 1
        self.grab = a.get("id") == "shown"
    def handle_data(self, data):
        if self.grab: P.count = data.strip(); self.grab = False
P().feed(sys.stdin.read())
print(P.shown, P.hidden, P.count)'
}
[ "$(dom "" | rows)" = "7 0 7" ] || fail "unfiltered, the page does not show the 7 references not found: $(dom "" | rows)"
[ "$(dom "?document=docs/tutorial.ide" | rows)" = "1 6 1" ] ||
  fail "filtered to docs/tutorial.ide, the page does not show its one row: $(dom "?document=docs/tutorial.ide" | rows)"
[ "$(dom "?kind=unreachable" | rows)" = "0 7 0" ] || fail "filtered to unreachable frames, rows remain shown"
dom "" | grep -q 'class="place" href="#frame-0-0"' || fail "a row does not link to its frame in the map"

timeout 60 "$CHROMIUM" --headless --no-sandbox --disable-gpu --user-data-dir="$T/profile" \
  --window-size=1200,1000 --screenshot="$BIN/sample-page.png" "file://$T/page.html" >/dev/null 2>&1
[ -s "$BIN/sample-page.png" ] || fail "no screenshot of the page was taken"

[ $fails -eq 0 ] && echo "PASS"
exit $((fails > 0))
