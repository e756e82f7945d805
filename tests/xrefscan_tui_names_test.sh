#!/usr/bin/env bash
# Names in any script on the verify dialog: list entries and the proposed
# report name with accented and East Asian wide characters keep every
# border on its row and the list's entries off its scroll bar, and a
# domain-list line read in two pieces, cut inside a character, shows a
# stand-in where it was cut, not two characters it never held.
#
#   bash xrefscan_tui_names_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
src=$1
xrefscan=$2/bin/xrefscan
. "$src/platform/dialog/tui/tmux_driver.bash"
tui_begin
[ "${LC_ALL:-}" != "" ] || tui_fail "no UTF-8 locale to show the names in"

docs=$TUI_WORK/docs
mkdir -p "$docs"
wide='日本語のファイル名がとても長い文書の名前です.ide'
printf '<FILE>\n<FRAME LABEL="ONE">\n</FRAME>\n</FILE>\n' >"$docs/rapport_été_日本.ide"
# 66 bytes, then an é whose second byte is the 68th: the list is read in
# pieces of 67 bytes.
long=$(printf 'x%.0s' $(seq 66))
printf '%s\n%séte.ide\n%s\n' 'rapport_été_日本.ide' "$long" "$wide" >"$docs/names.lst"
tui_win_ini "$src"

# Every row of the dialog is as wide as its frame, counted in cells as the
# terminal shows them; and the list's rows end in its scroll bar and its
# right-hand border.
aligned() {
  tui_screen | python3 -c '
import sys, unicodedata
def cells(s):
    return sum(0 if unicodedata.combining(c) else
               2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in s)
rows = sys.stdin.read().split("\n")
top = next(i for i, r in enumerate(rows) if "┌" in r and r.rstrip().endswith("┐"))
bottom = next(i for i in range(len(rows) - 1, -1, -1) if rows[i].rstrip().endswith("┘"))
width = cells(rows[top].rstrip())
bad = [i for i in range(top, bottom + 1) if cells(rows[i].rstrip()) != width]
if bad:
    sys.exit("rows %s are not %d cells wide" % (bad, width))
'
}

tui_start 100 32 "$docs" "$xrefscan"
tui_wait "Files To Verify:"
tui_keys M-d
tui_wait "Select Domain List"
tui_keys BSpace BSpace BSpace BSpace BSpace
tui_type "names.lst"
tui_keys Enter
tui_wait_gone "Select Domain List"
tui_wait "の名前です."
aligned || tui_fail "a name pushed a border off its row"

# The cut line: a stand-in at the end of one piece and the start of the
# next, never the bytes shown as the Latin-1 characters they are not.
tui_wait "xxx"$'\uFFFD'
tui_wait $'\uFFFD'"te.ide"
tui_lacks "Ã" || tui_fail "the first piece ends in a broken byte"
tui_lacks "©" || tui_fail "the second piece starts with a broken byte"

# The first entry proposes its report name, wide characters and all.
tui_click "rapport_"
tui_wait "rapport_été_日本.LNK"
aligned || tui_fail "the proposed report name pushed a border off its row"

tui_keys M-x
[ "$(tui_wait_exit)" = 0 ] || tui_fail "Exit gave status $(cat "$TUI_WORK/status")"
tui_check_stderr
echo "xrefscan_tui_names_test: passed"
