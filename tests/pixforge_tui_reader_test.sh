#!/usr/bin/env bash
# pixforge's conversion dialog waits for the reader before the writer
# starts: a slow reader stand-in and a temp.bit left by an earlier picture
# must not give the earlier picture. A reader that fails stops the
# conversion with its reason in a box: no writer, no "Conversion
# Completed", and nothing the reader said scrawled over the dialog.
#
#   bash pixforge_tui_reader_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
src=$1
pixforge=$2/bin/pixforge
. "$src/platform/dialog/tui/tmux_driver.bash"
tui_begin
for tool in ppmmake ppmtopcx bmptopnm pnmtopnm; do
  command -v "$tool" >/dev/null || tui_fail "$tool is not installed (Debian package netpbm)"
done

# The product's converters, but a reader that takes its time and, while
# the file "fail" is there, fails as a reader of a broken picture does.
kit=$TUI_WORK/kit
pics=$TUI_WORK/pics
mkdir -p "$kit/programs" "$pics"
for f in "$src"/product/programs/*; do ln -s "$f" "$kit/programs/"; done
rm "$kit/programs/rdpcx"
cat >"$kit/programs/rdpcx" <<SH
#!/bin/sh
sleep 2
if [ -e "$kit/fail" ]; then
  echo "rdpcx: \$1 holds no picture" >&2
  exit 1
fi
exec "$src/product/programs/rdpcx" "\$@"
SH
chmod +x "$kit/programs/rdpcx"

ppmmake red 8 6 | ppmtopcx >"$pics/cat.PCX" 2>/dev/null
# What an earlier conversion left: a picture of another size.
ppmmake blue 3 5 >"$kit/temp.bit"
output=$pics/cat.BMP
tui_kit_win_ini "$kit"

tui_start 100 32 "$pics" "$pixforge"
tui_wait "Select Input File"
tui_keys M-p
tui_wait_regex '\([^ ]\)\.PCX \( \)\.XRX'
tui_keys M-s
tui_wait "Filename"
tui_keys BSpace BSpace BSpace BSpace BSpace
tui_type "cat.PCX"
tui_keys Enter
tui_wait "pics/cat.PCX"
tui_keys M-b
tui_wait "pics/cat.BMP"

# The pause box is dismissed the moment it shows: the writer must still
# find the new picture in temp.bit.
tui_keys M-t
tui_wait "wrbmp"
tui_keys Enter
tui_wait "Conversion Completed"
tui_keys Enter
tui_wait_gone "Conversion Completed"
size() { bmptopnm "$output" 2>/dev/null | pnmtopnm -plain 2>/dev/null | sed -n 2p; }
tui_poll 30 "a picture in cat.BMP" test -n "$(size)"
[ "$(size)" = "8 6" ] || tui_fail "cat.BMP is $(size), not the 8 x 6 picture of cat.PCX"

# A reader that fails: its reason, and the conversion stops there.
touch "$kit/fail"
rm -f "$output"
tui_keys M-t
tui_wait "The reader rdpcx failed (exit status 1)."
tui_has "holds no picture" || tui_fail "the box does not say what the reader said"
tui_lacks "wrbmp" || tui_fail "the writer's pause box came after a failed reader"
tui_keys Enter
tui_wait_gone "The reader rdpcx failed"
sleep 1
tui_lacks "Conversion Completed" || tui_fail "a failed reader ended in \"Conversion Completed\""
[ ! -e "$output" ] || tui_fail "the writer ran after a failed reader"
if grep -q "holds no picture" "$TUI_WORK/stderr"; then
  tui_fail "the reader's words went to the terminal"
fi

tui_keys M-e
[ "$(tui_wait_exit)" = 0 ] || tui_fail "EXIT gave status $(cat "$TUI_WORK/status")"
tui_check_stderr
echo "pixforge_tui_reader_test: passed"
