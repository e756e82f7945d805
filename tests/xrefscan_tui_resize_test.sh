#!/usr/bin/env bash
# xrefscan's verify dialog while the terminal changes size, driven through
# tmux: the Open dialog and a box come back over the dialog and still take
# keys; a terminal made too small says what it needs and gives everything
# back when it is large enough; a long run goes on through resizes and
# ends with its box.
#
#   bash xrefscan_tui_resize_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
src=$1
xrefscan=$2/bin/xrefscan
. "$src/platform/dialog/tui/tmux_driver.bash"
tui_begin

docs=$TUI_WORK/docs
mkdir -p "$docs"
printf '<FILE>\n<FRAME LABEL="ONE">\nText.\n</FRAME>\n</FILE>\n' >"$docs/small.ide"
# A long run: 31,000 frames, each with forty references into ten other
# documents.
tui_long_run "$docs"
tui_win_ini "$src"

# The row of the screen that TEXT is on (1 for the first), or nothing.
row_of() { tui_screen | grep -nF -- "$1" | head -1 | cut -d: -f1; }
# The column (1 for the first) of TEXT on the screen.
column_of() {
  tui_screen | python3 -c '
import sys
for line in sys.stdin.read().split("\n"):
    col = line.find(sys.argv[1])
    if col >= 0:
        print(col + 1)
        break
' "$1"
}
# Whether the window captioned TEXT lies below the dialog's caption and
# border, and (with a second argument) is centred on the dialog: the two
# captions, each centred on its window, have their middles within two
# cells of each other.
over_dialog() {
  local box dialog box_mid dialog_mid
  box=$(row_of "$1")
  dialog=$(row_of "ZUVA Link Verifier")
  [ -n "$box" ] && [ -n "$dialog" ] && [ "$box" -ge $((dialog + 2)) ] || return 1
  [ $# -gt 1 ] || return 0
  box_mid=$(($(column_of "$1") * 2 + ${#1}))
  dialog_mid=$(($(column_of "ZUVA Link Verifier") * 2 + 18))
  [ $((box_mid - dialog_mid)) -le 4 ] && [ $((dialog_mid - box_mid)) -le 4 ]
}

tui_start 100 34 "$docs" "$xrefscan"
tui_wait "Files To Verify:"
pid=$(tui_program_pid xrefscan)
[ -n "$pid" ] || tui_fail "no xrefscan running"

# ---- the Open dialog through two resizes ----
tui_keys M-f
tui_wait "Select IDE File"
tui_resize 90 32
tui_wait "Select IDE File"
tui_resize 100 34
tui_wait "Select IDE File"
tui_poll 10 "the Open dialog below the dialog's caption" over_dialog "Select IDE File"
# It still takes keys: a name typed and opened.
tui_keys BSpace BSpace BSpace BSpace BSpace
tui_type "small.ide"
tui_wait "small.ide  "
tui_keys Enter
tui_wait_gone "Select IDE File"
tui_wait "docs/small.ide"

# ---- a terminal too small while the Open dialog is up ----
tui_keys M-f
tui_wait "Select IDE File"
tui_resize 70 24
tui_wait "needs 82 x 30"
tui_keys Escape  # taken by nothing while the dialogs cannot be seen
sleep 0.5
tui_has "needs 82 x 30" || tui_fail "the cover went on a key"
tui_resize 100 34
tui_wait "Select IDE File"
tui_wait "Files To Verify:"
tui_lacks "needs 82 x 30" || tui_fail "the cover stayed"
tui_keys Escape
tui_wait_gone "Select IDE File"

# ---- a box through resizes: the one that ends a run ----
box_caption=" Status "
tui_click "docs/small.ide"
tui_wait "small.LNK"
tui_keys M-v
tui_wait "Link Verification Complete"
tui_resize 90 32
tui_resize 110 36
tui_wait "Link Verification Complete"
tui_poll 10 "the box centred on the dialog" over_dialog "$box_caption" centred
tui_keys Enter
tui_wait_gone "Link Verification Complete"
tui_wait "Files To Verify:"

# ---- a long run through resizes, one of them too small ----
tui_add_document "long.ide"
tui_click "docs/long.ide"
tui_wait "long.LNK"
tui_keys M-v
tui_hold_run "$pid"
tui_resize 90 32
kill -CONT "$pid"
tui_hold_run "$pid"
tui_resize 70 24
kill -CONT "$pid"
tui_wait "needs 82 x 30"
tui_resize 100 34
tui_wait "Files To Verify:"
tui_wait "Link Verification Complete" 120
tui_wait_regex "Verifying Frame # +31000 "
tui_keys Enter
tui_wait_gone "Link Verification Complete"

tui_keys M-x
[ "$(tui_wait_exit)" = 0 ] || tui_fail "Exit gave status $(cat "$TUI_WORK/status")"
tui_check_stderr
echo "xrefscan_tui_resize_test: passed"
