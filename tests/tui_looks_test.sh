#!/usr/bin/env bash
# How the two dialogs look on a terminal: the default push button marked,
# a read-only field shown as a value and not as a place to type, the Open
# dialog's buttons as flat as the dialogs' own, the verify dialog's two
# group boxes a blank apart and their texts a blank off their frames, the
# list box's right-hand border beside its scroll bar; and in PIXFORGE, Tab
# going round the whole dialog reaches the input types again, though the
# group's first button, which holds its tab stop, is disabled; and a text
# that is enabled redraws itself, not the whole screen blank.
#
#   bash tui_looks_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
src=$1
bin=$2/bin
. "$src/platform/dialog/tui/tmux_driver.bash"
tui_begin

docs=$TUI_WORK/docs
mkdir -p "$docs"
printf '<FILE>\n<FRAME LABEL="ONE">\n</FRAME>\n</FILE>\n' >"$docs/one.ide"
cat >"$TUI_WORK/win.ini" <<INI
[Drives]
Z=$src/product

[ZUVA]
ApplDir=Z:

[zuva]
appldir=Z:
INI
export WININI=$TUI_WORK/win.ini
unset DISPLAY WAYLAND_DISPLAY

expect_regex() { tui_has_regex "$1" || tui_fail "$2"; }

tui_start 82 30 "$docs" "$bin/xrefscan"
tui_wait "Files To Verify:"
expect_regex '< *Add IDE File *>' "the default push button is not marked"
tui_lacks "< Add Domain List" || tui_fail "a push button that is not the default is marked"
expect_regex '┐ ┌ Verifier Output' "the two group boxes touch"
expect_regex '│ Files To Verify:' "a text touches its group's frame"
expect_regex '│ \[ \] Append To Output File' "a check box touches its group's frame"
expect_regex '│ Output File:' "a text touches its group's frame"
expect_regex '▲│' "the scroll bar stands on the list's frame"
expect_regex '▼│' "the scroll bar stands on the list's frame"

# The Open dialog's buttons have no shadow under them, as the dialog's
# own have none.
tui_keys M-f
tui_wait "Select IDE File"
tui_wait "Cancel"
below=$(tui_screen | awk '/Cancel/ { getline; print; exit }')
case $below in *▀*) tui_fail "the Open dialog's buttons cast a shadow: $below" ;; esac
tui_keys BSpace BSpace BSpace BSpace BSpace
tui_type "one.ide"
tui_keys Enter
tui_wait_gone "Select IDE File"
tui_click "docs/one.ide"
tui_wait "one.LNK"
tui_keys M-v
tui_wait "Link Verification Complete"
tui_keys Enter
tui_wait_gone "Link Verification Complete"

# Verifying Frame # is read-only: its value has the colours of the text
# before it, not those of the fields that take typing.
tui_tmux capture-pane -e -p >"$TUI_WORK/colours"
python3 - "$TUI_WORK/colours" <<'PY' || tui_fail "the read-only field looks like one to type in"
import re, sys
def cells(line):
    """(character, attributes) for each character, attributes as the SGR
    codes in force."""
    out, attrs = [], ()
    for m in re.finditer(r"\x1b\[([0-9;]*)m|(.)", line):
        if m.group(2) is None:
            codes = tuple(c for c in m.group(1).split(";") if c)
            attrs = () if codes in ((), ("0",)) else attrs + codes
        else:
            out.append((m.group(2), attrs))
    return out
for line in open(sys.argv[1], encoding="utf-8"):
    text = re.sub(r"\x1b\[[0-9;]*m", "", line)
    at = text.find("Verifying Frame #")
    if at < 0:
        continue
    row = cells(line.rstrip("\n"))
    label = row[at][1]
    digit = next(i for i in range(at + 17, len(row)) if row[i][0].isdigit())
    def last(attrs, kind):
        found = [c for c in attrs if c.isdigit() and
                 (30 <= int(c) <= 37 or 90 <= int(c) <= 97 if kind == "fg" else
                  40 <= int(c) <= 47 or 100 <= int(c) <= 107)]
        return found[-1] if found else None
    if last(row[digit][1], "bg") != last(label, "bg"):
        sys.exit("label %s, value %s" % (label, row[digit][1]))
    sys.exit(0)
sys.exit("no Verifying Frame # on the screen")
PY
tui_keys M-x
[ "$(tui_wait_exit)" = 0 ] || tui_fail "Exit gave status $(cat "$TUI_WORK/status")"
tui_check_stderr

# PIXFORGE opens with the focus on .MAC. Tab once round every tab stop
# (.BMP, the two file fields, the three buttons and EXIT) comes back to
# the input types, where Space checks .MAC.
tui_start 82 30 "$docs" "$bin/pixforge"
tui_wait "Select Input File"
for _ in 1 2 3 4 5 6 7 8; do tui_keys Tab; done
tui_keys Space
tui_wait_regex '\([^ ]\) ?\.MAC'
tui_lacks_regex() { ! tui_has_regex "$1"; }
tui_lacks_regex '\([^ ]\) ?\.BMP' || tui_fail "Tab went round past the input types"
tui_keys M-e
[ "$(tui_wait_exit)" = 0 ] || tui_fail "EXIT gave status $(cat "$TUI_WORK/status")"
tui_check_stderr

# On a terminal that erases with the background colour, enabling the
# percentage and its label redraws them, not the screen empty but for them.
tui_start 82 30 "$docs" env TERM=xterm-256color "$bin/pixforge"
tui_wait "Select Input File"
tui_keys M-c
tui_wait_regex '\([^ ]\) ?NO'
tui_keys M-y
tui_wait_regex '\([^ ]\) ?YES'
sleep 0.5
tui_has "Select Input File" || tui_fail "enabling the percentage cleared the screen"
tui_has "Type of file to be converted" || tui_fail "enabling the percentage cleared the screen"
tui_keys M-e
[ "$(tui_wait_exit)" = 0 ] || tui_fail "EXIT gave status $(cat "$TUI_WORK/status")"
tui_check_stderr
echo "tui_looks_test: passed"
