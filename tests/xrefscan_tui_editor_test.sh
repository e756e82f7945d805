#!/usr/bin/env bash
# xrefscan's editor commands on a terminal, driven through tmux: View
# Output File and Edit IDE File give the editor the terminal (VISUAL
# before EDITOR), wait for it, and draw the dialog again; an editor that
# ends with a failure is reported in a box, and keys typed for the editor
# never reach the dialog.
#
#   bash xrefscan_tui_editor_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
src=$1
xrefscan=$2/bin/xrefscan
. "$src/platform/dialog/tui/tmux_driver.bash"
tui_begin

docs=$TUI_WORK/docs
mkdir -p "$docs"
# A break, so that the errors-only report stays and View Output File with it.
printf '<FILE>\n<FRAME LABEL="ONE" NEXT="NOWHERE">\nText.\n</FRAME>\n</FILE>\n' >"$docs/sample.ide"
cat >"$TUI_WORK/win.ini" <<INI
[Drives]
Z=$src/product

[ZUVA]
ApplDir=Z:
INI
# The editor says whether it has the terminal, waits for a line and ends
# with the status typed.
cat >"$TUI_WORK/editor" <<'SH'
#!/bin/sh
if [ -t 0 ] && [ -t 1 ]; then echo "editing on a terminal: $1"; else echo "no terminal" >>"$EDITOR_LOG"; exit 9; fi
read -r status
printf '%s %s\n' "$1" "$status" >>"$EDITOR_LOG"
exit "$status"
SH
chmod +x "$TUI_WORK/editor"
export WININI=$TUI_WORK/win.ini
export VISUAL=$TUI_WORK/editor
export EDITOR=/nonexistent/editor
export EDITOR_LOG=$TUI_WORK/editor.log

tui_start 100 34 "$docs" "$xrefscan"
tui_wait "Files To Verify:"
tui_add_document "sample.ide"
tui_click "docs/sample.ide"
tui_wait "sample.LNK"
tui_keys M-v
tui_wait "Link Verification Complete"
tui_keys Enter
tui_wait_gone "Link Verification Complete"

# View Output File: the editor has the terminal, the dialog is gone; an
# editor that ends well brings the dialog back with no box.
tui_keys M-o
tui_wait "editing on a terminal: $docs/sample.LNK"
tui_lacks "Files To Verify:" || tui_fail "the dialog stayed on the editor's screen"
tui_type "0"
tui_keys Enter
tui_wait "Files To Verify:"
tui_wait "Goto ZUVA Author"
tui_wait_file "$EDITOR_LOG" "$docs/sample.LNK 0"
sleep 0.5
tui_lacks "ended with status" || tui_fail "an editor that ended well was reported"

# Edit IDE File with the entry selected; this editor fails.
tui_keys M-e
tui_wait "editing on a terminal: $docs/sample.ide"
tui_type "3"
tui_keys Enter
tui_wait "ended with status 3."
tui_keys Enter
tui_wait_gone "ended with status 3."
tui_wait "Files To Verify:"
grep -q "no terminal" "$EDITOR_LOG" && tui_fail "an editor was started without the terminal"

tui_keys M-x
[ "$(tui_wait_exit)" = 0 ] || tui_fail "Exit gave status $(cat "$TUI_WORK/status")"
tui_check_stderr
echo "xrefscan_tui_editor_test: passed"
