#!/usr/bin/env bash
# xrefscan's verify dialog on a terminal, driven through tmux as a user
# works it: a document added through the Open dialog and a domain list,
# a run whose progress and counts are read off the screen, the overwrite
# question, the editor and the authoring program started by mnemonics,
# Escape that leaves the dialog open, and Exit with status 0. Then a
# terminal too small for the dialog, and no terminal at all.
#
#   bash xrefscan_tui_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
src=$1
xrefscan=$2/bin/xrefscan
. "$src/platform/dialog/tui/tmux_driver.bash"
tui_begin

docs=$TUI_WORK/docs
mkdir -p "$docs"
# Every reference of the second frame is broken, none of the first.
cat >"$docs/sample.ide" <<'IDE'
<FILE>
<FRAME LABEL="ONE" NEXT="TWO">
The first frame.
</FRAME>
<FRAME LABEL="TWO" PREVIOUS="ONE" NEXT="NOWHERE">
<GRAPHIC BOARDNO="pictures/missing.bmp">
<?EXECUTE PROGRAM="tools/absent -x">
</FRAME>
</FILE>
IDE
cp "$docs/sample.ide" "$docs/second.ide"
printf '$(DOCS)/second.ide\n' >"$docs/docs.lst"

cat >"$TUI_WORK/win.ini" <<INI
[Drives]
Z=$src/product
D=$docs

[ZUVA]
ApplDir=Z:
DOCS=D:
XrefUserId=00001
INI
cat >"$TUI_WORK/editor" <<'SH'
#!/bin/sh
printf '%s\n' "$*" >>"$EDITOR_LOG"
SH
chmod +x "$TUI_WORK/editor"
export WININI=$TUI_WORK/win.ini
export EDITOR=$TUI_WORK/editor
export EDITOR_LOG=$TUI_WORK/editor.log
export KOMPO_LOG=$TUI_WORK/kompo.log

# What the dialog must show after the run: the batch command verifies the
# same document, and its NOT FOUND lines say how many errors the file and
# its last frame have.
status=0
(cd "$docs" && "$xrefscan" verify -o "$TUI_WORK/batch.lnk" "$docs/sample.ide") \
  >"$TUI_WORK/batch.out" 2>/dev/null || status=$?
[ "$status" = 2 ] || { echo "FAIL: the batch run gave status $status, not 2" >&2; exit 1; }
second_frame=$(grep -n 'LABEL="TWO"' "$docs/sample.ide" | cut -d: -f1)
file_errors=$(grep -c ': NOT FOUND' "$TUI_WORK/batch.out")
frame_errors=$(sed -nE 's/^.*:([0-9]+):[0-9]+: error: NOT FOUND.*$/\1/p' "$TUI_WORK/batch.out" |
  awk -v from="$second_frame" '$1 >= from' | wc -l)
[ "$file_errors" -ge 2 ] || { echo "FAIL: the sample has $file_errors errors" >&2; exit 1; }

# ---- a user's session ----
tui_start 100 32 "$docs" "$xrefscan"
tui_wait "ZUVA Link Verifier"
tui_wait "Files To Verify:"

# Add IDE File (the default button, Alt+F): the Open dialog lists the
# document although "*.IDE" is in capitals.
tui_keys M-f
tui_wait "Select IDE File"
tui_wait "sample.ide"
tui_keys BSpace BSpace BSpace BSpace BSpace
tui_type "sample.ide"
tui_wait "sample.ide  "
tui_keys Enter
tui_wait_gone "Select IDE File"
tui_wait "docs/sample.ide"  # the list shows the end of a long name

# Selecting the entry with the mouse proposes the report name.
tui_click "docs/sample.ide"
tui_wait "sample.LNK"

# Start Verify: the box that ends the run over the dialog, then, once it
# is gone (it is centred on the dialog and may cover them), the counts of
# the last frame and of the file.
tui_keys M-v
tui_wait "Link Verification Complete"
tui_keys Enter
tui_wait_gone "Link Verification Complete"
tui_wait_regex "Verifying Frame # +2 "
tui_wait_regex "Error Count: +Frame +$frame_errors +File +$file_errors "
[ -f "$docs/sample.LNK" ] || tui_fail "no report $docs/sample.LNK"

# Again: the report exists. The question takes no Escape; Yes overwrites.
tui_keys M-v
tui_wait "Overwrite it?"
tui_keys Escape
sleep 0.5
tui_has "Overwrite it?" || tui_fail "Escape answered the overwrite question"
tui_keys y
tui_wait "Link Verification Complete"
tui_keys Enter
tui_wait_gone "Link Verification Complete"

# Escape sends Cancel, which the dialog ignores: it stays, and the next
# mnemonic still works. Goto ZUVA Author opens the document at frame 2,
# by its name as it is spelled on disk (loading lower-cased it).
tui_keys Escape
tui_keys M-z
tui_wait_file "$KOMPO_LOG" "-userid00001 !$docs/sample.ide!#2"
tui_has "Files To Verify:" || tui_fail "the dialog is gone after Escape"

# View Output File starts the editor on the report; the dialog is still
# drawn whole afterwards.
tui_keys M-o
tui_wait_file "$EDITOR_LOG" "$docs/sample.LNK"
tui_wait "View Output File"

# Add Domain List: its line, with $(DOCS) expanded, joins the list.
tui_keys M-d
tui_wait "Select Domain List"
tui_wait "docs.lst"
tui_keys BSpace BSpace BSpace BSpace BSpace
tui_type "docs.lst"
tui_wait "docs.lst  "
tui_keys Enter
tui_wait "D:/second.ide"

# Verify One Frame, clicked: the procedure selects it and checks Append.
tui_wait "[ ] Append To Output File"
tui_click "Verify One Frame"
tui_wait_gone "[ ] Append To Output File"
tui_wait_regex '\([^ ]\) ?Verify One Frame'
tui_wait_regex '\( \) ?Verify All Frames'
# A run of one frame (the procedure emptied Verifying Frame #) appends to
# the report: no question, and frame 1 is shown as verified.
tui_lacks "Verifying Frame # 2" || tui_fail "Verify One Frame left the frame number"
tui_keys M-v
tui_wait_regex "Verifying Frame # +1 "
tui_lacks "Overwrite it?" || tui_fail "a one-frame run asked to overwrite"

tui_click "Exit"
[ "$(tui_wait_exit)" = 0 ] || tui_fail "Exit gave status $(cat "$TUI_WORK/status")"
tui_check_stderr

# ---- a terminal too small for the dialog ----
tui_start 70 24 "$docs" "$xrefscan"
tui_wait "needs 82 x 30"
tui_keys M-x  # no input while the dialog cannot be seen
sleep 0.5
tui_has "needs 82 x 30" || tui_fail "the dialog took a key it could not show"
tui_resize 100 32
tui_wait "Files To Verify:"
tui_wait "Goto ZUVA Author"
tui_keys M-x
[ "$(tui_wait_exit)" = 0 ] || tui_fail "Exit gave status $(cat "$TUI_WORK/status")"
tui_check_stderr

# ---- no terminal: the dialog says what to use instead ----
status=0
"$xrefscan" </dev/null >"$TUI_WORK/out" 2>"$TUI_WORK/err" || status=$?
[ "$status" = 1 ] || { echo "FAIL: without a terminal the status is $status" >&2; exit 1; }
grep -q "xrefscan verify" "$TUI_WORK/err" ||
  { echo "FAIL: no hint at xrefscan verify" >&2; exit 1; }

echo "xrefscan_tui_test: passed"
