#!/usr/bin/env bash
# The Open dialog takes a typed name as its Open button does: a name
# typed over the pre-filled pattern replaces it, a name with a folder in it
# (../big/twelve.ide, ~/docs/a.ide) is found from the folder shown, a
# pattern with a folder lists that folder, and a name that names nothing
# stays in the field after "File not found." to be mended.
#
#   bash xrefscan_tui_open_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
src=$1
xrefscan=$2/bin/xrefscan
. "$src/platform/dialog/tui/tmux_driver.bash"
tui_begin

docs=$TUI_WORK/docs
mkdir -p "$docs/pics" "$docs/big" "$TUI_WORK/home/docs"
for f in "$docs/pics/manual.ide" "$docs/big/twelve.ide" "$TUI_WORK/home/docs/a.ide"; do
  printf '<FILE>\n<FRAME LABEL="ONE">\n</FRAME>\n</FILE>\n' >"$f"
done
tui_win_ini "$src"
export HOME=$TUI_WORK/home

tui_start 100 32 "$docs/pics" "$xrefscan"
tui_wait "Files To Verify:"

# Each name is typed at once over the pattern the dialog starts with.
add() {
  tui_keys M-f
  tui_wait "Select IDE File"
  tui_wait "*.IDE"
  tui_type "$1"
  tui_keys Enter
}
add "manual.ide"
tui_wait_gone "Select IDE File"
tui_wait "pics/manual.ide"
add "../big/twelve.ide"
tui_wait_gone "Select IDE File"
tui_wait "big/twelve.ide"
add "~/docs/a.ide"
tui_wait_gone "Select IDE File"
tui_wait "home/docs/a.ide"

# A pattern with a folder lists that folder, whose entry is then opened
# with the Open button.
add "../big/*.IDE"
tui_wait "twelve.ide"
tui_wait "/docs/big"
tui_lacks "File not found." || tui_fail "a pattern was taken for a name"
tui_keys Escape
tui_wait_gone "Select IDE File"

# A name that names nothing: the box, then the dialog with the name kept.
add "nothere.ide"
tui_wait "File not found."
tui_keys Enter
tui_wait_gone "File not found."
tui_wait "Select IDE File"
tui_has "nothere.ide" || tui_fail "the typed name is gone after \"File not found.\""
tui_keys BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace
tui_type "manual.ide"
tui_keys Enter
tui_wait_gone "Select IDE File"
tui_lacks "File not found." || tui_fail "the mended name was not found"

tui_keys M-x
[ "$(tui_wait_exit)" = 0 ] || tui_fail "Exit gave status $(cat "$TUI_WORK/status")"
tui_check_stderr
echo "xrefscan_tui_open_test: passed"
