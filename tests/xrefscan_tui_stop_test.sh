#!/usr/bin/env bash
# A long run of xrefscan's verify dialog, driven through tmux: the total
# beside Verifying Frame #, keys typed during the run that never reach the
# box that ends it, and Escape, which asks whether to stop: No lets the run
# go on, Yes stops it as the batch command's interrupt does (the report
# kept and closed, no completion box), and the next run runs whole.
#
#   bash xrefscan_tui_stop_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
src=$1
xrefscan=$2/bin/xrefscan
. "$src/platform/dialog/tui/tmux_driver.bash"
tui_begin

docs=$TUI_WORK/docs
mkdir -p "$docs"
# 31,000 frames, each with forty references into ten other documents: a
# run of a second or more. The first frame's break keeps the errors-only
# report.
tui_long_run "$docs"
tui_win_ini "$src"
report=$docs/long.LNK

tui_start 100 34 "$docs" "$xrefscan"
tui_wait "Files To Verify:"
pid=$(tui_program_pid xrefscan)
[ -n "$pid" ] || tui_fail "no xrefscan running"
tui_add_document "long.ide"
tui_click "docs/long.ide"
tui_wait "long.LNK"

# ---- a whole run: Enter typed during it does not answer its box ----
tui_keys M-v
tui_hold_run "$pid"
tui_has "of 31000" || tui_fail "no total beside the frame number"
tui_keys Enter
tui_keys Enter
kill -CONT "$pid"
tui_wait "Link Verification Complete" 120
sleep 1
tui_has "Link Verification Complete" || tui_fail "keys typed during the run answered its box"
tui_wait_regex "Verifying Frame # +31000 "
tui_keys Enter
tui_wait_gone "Link Verification Complete"
[ -f "$report" ] || tui_fail "no report"

# ---- Escape: No goes on, Yes stops ----
tui_keys M-v
tui_wait "Overwrite it?"
tui_keys y
tui_hold_run "$pid"
tui_keys Escape
kill -CONT "$pid"
tui_wait "Stop the verification?"
asked_at=$(tui_frame_shown)
tui_keys n
tui_wait_gone "Stop the verification?"
# The run goes on from where it was asked.
tui_hold_run "$pid"
[ "$(tui_frame_shown)" -ge "$asked_at" ] || tui_fail "the run went back"
tui_keys Escape
kill -CONT "$pid"
tui_wait "Stop the verification?"
tui_keys y
tui_wait_gone "Stop the verification?"
stopped_at=$(tui_frame_shown)
sleep 1
[ "$(tui_frame_shown)" = "$stopped_at" ] || tui_fail "the run went on after Yes"
[ "$stopped_at" -lt 31000 ] || tui_fail "the run was not stopped before its end"
tui_lacks "Link Verification Complete" || tui_fail "a stopped run said it was complete"
[ -f "$report" ] || tui_fail "the stopped run deleted its report"
grep -q "NOWHERE" "$report" || tui_fail "the stopped run's report lost its entries"

# The next run is not stopped by the one before.
tui_keys M-v
tui_wait "Overwrite it?"
tui_keys y
tui_wait "Link Verification Complete" 120
tui_keys Enter
tui_wait_gone "Link Verification Complete"

tui_keys M-x
[ "$(tui_wait_exit)" = 0 ] || tui_fail "Exit gave status $(cat "$TUI_WORK/status")"
tui_check_stderr
echo "xrefscan_tui_stop_test: passed"
