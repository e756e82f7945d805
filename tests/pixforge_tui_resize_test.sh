#!/usr/bin/env bash
# pixforge's conversion dialog while the terminal changes size, driven
# through tmux: a box comes back over the dialog and still takes keys, and
# a terminal made too small says what it needs and gives the dialog and
# the box back when it is large enough.
#
#   bash pixforge_tui_resize_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
src=$1
pixforge=$2/bin/pixforge
. "$src/platform/dialog/tui/tmux_driver.bash"
tui_begin

kit=$TUI_WORK/kit
mkdir -p "$kit"
ln -s "$src/product/programs" "$kit/programs"
cat >"$TUI_WORK/win.ini" <<INI
[zuva]
appldir=K:

[Drives]
K=$kit
INI
export WININI=$TUI_WORK/win.ini

tui_start 100 34 "$TUI_WORK" "$pixforge"
tui_wait "Select Input File"
# The Open dialog cancelled: its box says no file was selected.
tui_keys M-s
tui_wait "Filename"
tui_keys Escape
tui_wait "No file was selected"
tui_resize 90 32
tui_resize 100 34
tui_wait "No file was selected"
tui_resize 50 20
tui_wait "needs 64 x 28"
tui_keys Enter  # taken by nothing while the dialog cannot be seen
sleep 0.5
tui_has "needs 64 x 28" || tui_fail "the cover went on a key"
tui_resize 100 34
tui_wait "No file was selected"
tui_wait "Graphic Conversion"
tui_keys Enter
tui_wait_gone "No file was selected"
tui_keys M-e
[ "$(tui_wait_exit)" = 0 ] || tui_fail "EXIT gave status $(cat "$TUI_WORK/status")"
tui_check_stderr
echo "pixforge_tui_resize_test: passed"
