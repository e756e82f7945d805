#!/usr/bin/env bash
# The two error counts of the verify dialog show their whole values, past
# what 16 bits hold and past the five digits their places were drawn for,
# inside their group box, on the smallest terminal the dialog takes and on
# a larger one.
#
#   bash xrefscan_tui_counts_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
src=$1
xrefscan=$2/bin/xrefscan
. "$src/platform/dialog/tui/tmux_driver.bash"
tui_begin

docs=$TUI_WORK/docs
mkdir -p "$docs"
# 50,000 breaks in the first frame and 70,000 in the second.
python3 - "$docs/many.ide" <<'PY'
import sys
rows = ['<FILE>', '<FRAME LABEL="ONE" NEXT="TWO">']
rows += ['<GRAPHIC BOARDNO="gone.bmp">'] * 50000
rows += ['</FRAME>', '<FRAME LABEL="TWO" PREVIOUS="ONE">']
rows += ['<GRAPHIC BOARDNO="gone.bmp">'] * 70000
rows += ['</FRAME>', '</FILE>']
open(sys.argv[1], 'w').write('\n'.join(rows) + '\n')
PY
printf 'many.ide\n' >"$docs/many.lst"
tui_win_ini "$src"

# The row of the counts: the frame's count, then the file's, each whole
# and followed by blanks up to the group box's right-hand border, which
# stands where the border of the row above it stands.
counts_inside() {
  tui_screen | python3 -c '
import re, sys
rows = sys.stdin.read().split("\n")
at = next(i for i, r in enumerate(rows) if "Error Count:" in r)
row = rows[at]
m = re.search(r"Frame +(\d+) +File +(\d+)( *)│", row)
if not m:
    sys.exit("no whole counts in: " + row)
if (m.group(1), m.group(2)) != (sys.argv[1], sys.argv[2]):
    sys.exit("counts %s and %s, not %s and %s" % (m.group(1), m.group(2), *sys.argv[1:3]))
border = m.end() - 1
if rows[at - 1][border] != "│":
    sys.exit("the count row ends at column %d, its box elsewhere:\n%s\n%s" % (border, rows[at - 1], row))
' "$@"
}

for size in "82 30" "120 40"; do
  set -- $size
  rm -f "$docs/many.LNK"
  tui_start "$1" "$2" "$docs" "$xrefscan"
  tui_wait "Files To Verify:"
  tui_keys M-d
  tui_wait "Select Domain List"
  tui_keys BSpace BSpace BSpace BSpace BSpace
  tui_type "many.lst"
  tui_keys Enter
  tui_wait_gone "Select Domain List"
  tui_click "many.ide"
  tui_wait "many.LNK"
  tui_keys M-v
  tui_wait "Link Verification Complete" 120
  tui_keys Enter
  tui_wait_gone "Link Verification Complete"
  counts_inside 70000 120000 || tui_fail "the counts at $1 x $2"
  tui_keys M-x
  [ "$(tui_wait_exit)" = 0 ] || tui_fail "Exit gave status $(cat "$TUI_WORK/status")"
  tui_check_stderr
done
echo "xrefscan_tui_counts_test: passed"
