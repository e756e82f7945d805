#!/usr/bin/env bash
# pixforge's conversion dialog on a terminal, driven through tmux: the
# input chosen through the Open dialog (whose pattern ignores case), the
# types chosen by mnemonics, a conversion with its pause box and
# "Conversion Completed", the percentage field that takes only what fits,
# Escape that leaves the dialog open, and EXIT with status 0. Then no
# terminal at all.
#
#   bash pixforge_tui_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
src=$1
pixforge=$2/bin/pixforge
. "$src/platform/dialog/tui/tmux_driver.bash"
tui_begin
for tool in ppmmake ppmtopcx bmptopnm; do
  command -v "$tool" >/dev/null || tui_fail "$tool is not installed (Debian package netpbm)"
done

# The converters write temp.bit into the product directory: a directory of
# the test's own, with the checkout's programs in it.
kit=$TUI_WORK/kit
pics=$TUI_WORK/pics
mkdir -p "$kit" "$pics"
ln -s "$src/product/programs" "$kit/programs"
ppmmake red 8 8 | ppmtopcx >"$pics/cat.pcx" 2>/dev/null
# The output name is the input's full name up to its first dot.
output=${pics%%.*}
[ "$output" = "$pics" ] || tui_fail "the work directory $pics has a dot in it"
output=$pics/cat.BMP
tui_kit_win_ini "$kit"

tui_start 100 32 "$pics" "$pixforge"
tui_wait "Graphic Conversion"
tui_wait "Select Input File"

# .PCX input, by its mnemonic: the procedure checks it.
tui_keys M-p
tui_wait_regex '\([^ ]\)\.PCX \( \)\.XRX'

# Select Input File: the Open dialog starts on the pattern of the input
# type chosen; a pattern typed in capitals still lists cat.pcx.
tui_keys M-s
tui_wait "*.pcx"
tui_keys BSpace BSpace BSpace BSpace BSpace
tui_type "*.PCX"
tui_wait "*.PCX  "
tui_keys Enter
tui_wait "cat.pcx"
# The list is drawn again for the pattern with nothing on the screen to
# tell when; keys typed before it is ready are dropped, as every new box
# drops them, so the name is typed again until the field shows it.
for attempt in 1 2 3 4 5; do
  tui_keys BSpace BSpace BSpace BSpace BSpace BSpace BSpace
  tui_type "cat.pcx"
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    tui_has "Filename  cat.pcx  " && break 2
    sleep 0.2
  done
done
tui_wait "Filename  cat.pcx  "
tui_keys Enter
# .pcx is not .PCX: the warning, whose long text is wrapped in its box.
tui_wait "WARNING"
tui_wait "Reselect the file type and file."
tui_keys Enter
tui_wait_gone "WARNING"
tui_wait "pics/cat.pcx"

# .BMP output names the output file; Start Conversion runs the reader,
# pauses before the writer, and says when it is done.
tui_keys M-b
tui_wait "pics/cat.BMP"  # the end of $output
tui_keys M-t
tui_wait "wrbmp"
tui_poll 60 "the reader's temp.bit" test -s "$kit/temp.bit"
tui_keys Enter
tui_wait "Conversion Completed"
tui_keys Enter
tui_wait_gone "Conversion Completed"
tui_poll 60 "the writer's cat.BMP" test -s "$output"
tui_poll 60 "a picture in cat.BMP" bmptopnm "$output" >/dev/null 2>&1

# .PCX output and YES open the percentage field, which does not scroll:
# it takes three characters and no more.
tui_keys M-c
tui_keys M-y
tui_type "1234"
tui_wait " 123 "
tui_lacks "1234" || tui_fail "the percentage field took a fourth character"

# Escape is Cancel, which the dialog ignores; EXIT ends it.
tui_keys Escape
sleep 0.5
tui_has "Select Input File" || tui_fail "the dialog is gone after Escape"
tui_keys M-e
[ "$(tui_wait_exit)" = 0 ] || tui_fail "EXIT gave status $(cat "$TUI_WORK/status")"
tui_check_stderr

status=0
"$pixforge" </dev/null >"$TUI_WORK/out" 2>"$TUI_WORK/err" || status=$?
[ "$status" = 1 ] || tui_fail "without a terminal the status is $status"
grep -q "pixforge convert" "$TUI_WORK/err" || tui_fail "no hint at pixforge convert"

echo "pixforge_tui_test: passed"
