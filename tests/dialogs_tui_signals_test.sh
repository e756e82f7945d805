#!/usr/bin/env bash
# Both dialog programs stopped from outside, through tmux: TERM, INT and
# HUP give the terminal back with the modes it had and end the program
# with the status of the signal (128 + its number), without the toolkit's
# abort; Ctrl+Z gives the shell its screen, and fg brings the dialog back
# whole and working.
#
#   bash dialogs_tui_signals_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
src=$1
bin=$2/bin
. "$src/platform/dialog/tui/tmux_driver.bash"
tui_begin

mkdir -p "$TUI_WORK/kit"
ln -s "$src/product/programs" "$TUI_WORK/kit/programs"
tui_win_ini "$src" "K=$TUI_WORK/kit"
# pixforge reads its own key; both find their [ZUVA] section ignoring case.
printf 'appldir=K:\n' >"$TUI_WORK/pixforge.keys"

# program | what its dialog shows
programs="xrefscan|Files To Verify:
pixforge|Select Input File"

while IFS='|' read -r program shown; do
  if [ "$program" = pixforge ]; then
    sed -i 's/^ApplDir=Z:$/ApplDir=K:/' "$TUI_WORK/win.ini"
  fi
  for sig in TERM INT HUP; do
    # The modes before and after the program, read on its own terminal.
    tui_start 100 34 "$TUI_WORK" bash -c 'stty -g >"$1/before"; "$2"; s=$?; stty -g >"$1/after"; exit $s' \
      modes "$TUI_WORK" "$bin/$program"
    tui_wait "$shown"
    pid=$(tui_program_pid "$program")
    [ -n "$pid" ] || tui_fail "no $program running"
    kill -"$sig" "$pid"
    status=$(tui_wait_exit 20)
    want=$((128 + $(kill -l "$sig")))
    [ "$status" = "$want" ] || tui_fail "$program after SIG$sig: status $status, not $want"
    cmp -s "$TUI_WORK/before" "$TUI_WORK/after" ||
      tui_fail "$program after SIG$sig: the terminal's modes were not given back"
    if grep -q "terminate called" "$TUI_WORK/stderr"; then
      tui_fail "$program after SIG$sig: $(cat "$TUI_WORK/stderr")"
    fi
    tui_check_stderr
  done

  # Ctrl+Z from a shell with job control (its prompt on the terminal),
  # then fg.
  tui_start 100 34 "$TUI_WORK" bash -c 'exec 2>&1; PS1="ready> " exec bash --norc --noprofile -i'
  tui_wait "ready>"
  tui_type "$bin/$program"
  tui_keys Enter
  tui_wait "$shown"
  tui_keys C-z
  tui_wait "Stopped"
  tui_lacks "$shown" || tui_fail "$program: the dialog stayed on the screen while stopped"
  tui_type "fg"
  tui_keys Enter
  tui_wait "$shown"
  tui_keys M-x
  [ "$program" = pixforge ] && tui_keys M-e
  tui_wait_gone "$shown" 20
  tui_wait "ready>"
  # bash asks for a second exit while it still counts a stopped job.
  for attempt in 1 2; do
    tui_ended || { tui_type "exit" && tui_keys Enter; } 2>/dev/null || true
    for _ in $(seq 50); do tui_ended && break; sleep 0.1; done
  done
  tui_ended || tui_fail "$program: the shell did not end"
done <<<"$programs"

echo "dialogs_tui_signals_test: passed"
