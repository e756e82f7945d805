#!/usr/bin/env bash
# The terminal front end on a dialog of every control kind (tui_demo),
# driven through tmux: what typing, clicks and keys do to the model and
# what the procedure then sees, boxes over a running command, the close
# control, a terminal too small and then large enough.
#
#   bash tui_demo_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
src=$1
demo=$2/bin/tui_demo
. "$src/platform/dialog/tui/tmux_driver.bash"
tui_begin
export TUI_DEMO_LOG=$TUI_WORK/demo.log
log=$TUI_DEMO_LOG
touch "$TUI_WORK/a.ide" "$TUI_WORK/B.IDE" "$TUI_WORK/c.txt"

tui_start 100 32 "$TUI_WORK" "$demo"
tui_wait "Front End Demo"
tui_wait_file "$log" "init"

# The upper-case field converts what is typed. Enter presses the default
# button (Add) and leaves the focus where it was.
tui_type "mixed Case"
tui_wait "MIXED CASE"
tui_keys Enter
tui_wait_file "$log" "command 150 0"
tui_type "2"
tui_wait "MIXED CASE2"

# Tab goes to the next tab stop: the three-character field, which takes
# three characters.
tui_keys Tab
tui_type "abcdef"
tui_wait_file "$log" "code abc"
tui_wait_regex "Code: +abc( |│)"
tui_lacks "abcd" || tui_fail "the three-character field took more"

# The read-only field has no tab stop: Tab goes on to the list, where Down
# selects an entry, which the procedure puts into the read-only field.
tui_keys Tab
tui_keys Down
tui_wait_file "$log" "selected MIXED CASE"
tui_wait_regex "Shown: +MIXED CASE "
tui_click "Shown:"
tui_click "MIXED CASE "  # into the read-only field itself
tui_type "zz"
tui_wait_regex "Shown: +MIXED CASE "
tui_lacks "zz" || tui_fail "the read-only field took typing"

# Plain radio buttons and the check box change only when the procedure
# says so: it checks "Plain two", never "Ignored", and toggles the box.
tui_click "Plain two"
tui_wait "(•) Plain two"
tui_wait "( ) Plain one"
tui_click "Ignored"
tui_wait_file "$log" "command 132 0"
tui_has "( ) Ignored" || tui_fail "a radio button checked itself"
tui_has "(•) Plain two" || tui_fail "the procedure's radio button lost its check"
tui_click "Checked by the procedure"
tui_wait_regex "\[[^ ]\] Checked by the procedure"
# An automatic radio button checks itself, by its mnemonic too.
tui_keys M-t
tui_wait "(•) Auto two"
tui_wait "( ) Auto one"

# A disabled button takes no click; the list scrolls to what is selected.
tui_click "Locked"
tui_keys M-l
tui_wait_file "$log" "command 156 0"
tui_wait "entry 1 "
grep -q "command 154" "$log" && tui_fail "the disabled button was clicked"
tui_click "entry 1 "
tui_wait_file "$log" "selected entry 1"
tui_keys End
tui_wait_file "$log" "selected entry 40"
tui_wait "entry 40"

# A long command keeps the thread: its progress is drawn while it runs,
# its boxes come over the dialog, and it goes on when they are closed.
tui_keys M-r
tui_wait "Half-way"
tui_wait "through the run"
tui_wait_regex "Shown: +100 "
tui_keys Enter
tui_wait "Run complete"
tui_wait_regex "Shown: +200 "
tui_keys Enter
tui_wait_gone "Run complete"

# A Yes/No box must be answered: Escape does nothing there.
tui_keys M-k
tui_wait "Overwrite it?"
tui_keys Escape
sleep 0.5
tui_has "Overwrite it?" || tui_fail "Escape answered a Yes/No box"
tui_keys n
tui_wait_regex "Shown: +no "

# Escape and the close control send Cancel (2), which this procedure
# ignores: the dialog stays.
tui_keys Escape
tui_wait_file "$log" "command 2 0"
tui_click "-"
tui_wait "Move/Size"
tui_click "Close"
cancels() { [ "$(grep -c 'command 2 0' "$log")" -ge 2 ]; }
tui_poll 60 "a second Cancel" cancels
tui_wait "Front End Demo"

# The Open dialog lists a.ide and B.IDE for "*.IDE"; cancelling it says so.
tui_keys M-e
tui_wait "Select IDE File"
tui_wait "a.ide"
tui_wait "B.IDE"
tui_lacks "c.txt" || tui_fail "the Open dialog lists c.txt for *.IDE"
tui_keys Escape
tui_wait_file "$log" "open cancelled"

tui_keys M-x
[ "$(tui_wait_exit)" = 0 ] || tui_fail "Exit gave status $(cat "$TUI_WORK/status")"
tui_wait_file "$log" "ended 7"
tui_check_stderr

# A terminal too small: a message saying what is needed, no input; the
# dialog comes when the terminal is large enough.
rm -f "$log"
tui_start 50 15 "$TUI_WORK" "$demo"
tui_wait "needs 72 x 24"
tui_keys M-x
sleep 0.5
tui_has "needs 72 x 24" || tui_fail "the dialog took a key it could not show"
tui_resize 100 32
tui_wait "Checked by the procedure"
tui_keys M-x
[ "$(tui_wait_exit)" = 0 ] || tui_fail "Exit gave status $(cat "$TUI_WORK/status")"
tui_check_stderr

echo "tui_demo_test: passed"
