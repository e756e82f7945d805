#!/usr/bin/env bash
# The verify dialog on a terminal for a user who has no WIN.INI yet: the
# FATAL ERROR box, and once it is dismissed and the terminal given back,
# the lines that say where WIN.INI was looked for and how to get one, as
# the batch command says them.
#
#   bash xrefscan_tui_startup_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
src=$1
xrefscan=$2/bin/xrefscan
. "$src/platform/dialog/tui/tmux_driver.bash"
tui_begin

unset WININI
export XDG_CONFIG_HOME=$TUI_WORK/config
tui_start 100 34 "$TUI_WORK" "$xrefscan"
tui_wait "ZUVA section in Win.INI does not exist!" 30
tui_keys Enter
tui_poll 30 "the program to end" test -f "$TUI_WORK/status"
tui_file_has "$TUI_WORK/stderr" "xrefscan: no WIN.INI was found; it was looked for at $TUI_WORK/config/zuva/win.ini" ||
  tui_fail "the reason is not on standard error: $(cat "$TUI_WORK/stderr")"
tui_file_has "$TUI_WORK/stderr" "zuva-setup writes a starter WIN.INI there" ||
  tui_fail "zuva-setup is not named: $(cat "$TUI_WORK/stderr")"
echo "PASS"
