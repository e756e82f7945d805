# Drives a dialog program on a terminal of its own, through tmux, for the
# end-to-end tests of the terminal front end. Source it, then:
#
#   tui_begin                     a work directory ($TUI_WORK) and a tmux
#                                 server of the test's own; both go at exit
#   tui_start W H DIR CMD...      runs CMD in DIR on a W x H terminal; its
#                                 standard error goes to $TUI_WORK/stderr
#   tui_screen                    prints the screen
#   tui_wait TEXT [SECONDS]       until TEXT is on the screen (fails after
#                                 SECONDS, 60 by default: slow machines and
#                                 sanitizer builds are slow)
#   tui_wait_regex RE [SECONDS]   the same for an extended regular expression
#   tui_wait_gone TEXT [SECONDS]  until TEXT is no longer on the screen
#   tui_wait_file FILE TEXT [S]   until FILE exists and holds TEXT
#   tui_keys KEY...               tmux key names: Enter Escape Tab M-f ...
#                                 (what follows Escape waits 0.3 s: the
#                                 toolkit tells a lone Escape from the
#                                 start of a longer sequence by a pause)
#   tui_type TEXT                 TEXT as typed
#   tui_click TEXT                a left click on the first character of TEXT
#                                 (clicks are kept 0.6 s apart, or the
#                                 toolkit takes two for a double click)
#   tui_resize W H
#   tui_wait_exit [SECONDS]       until the program ends; prints its status
#   tui_win_ini SRC [DRIVES]      a WIN.INI of the test's own, named by WININI:
#                                 drive Z: the product kit in SRC, ApplDir=Z:
#                                 (and the [Drives] lines DRIVES)
#   tui_kit_win_ini KIT           PIXFORGE's WIN.INI: ApplDir a drive K: for the
#                                 product directory KIT; no display for the viewer
#   tui_program_pid NAME          the process id of the program NAME running
#                                 on this test's own terminal
#   tui_long_run DIR              DIR/long.ide: 31,000 frames, each with forty
#                                 references into DIR/o0.ide ... o9.ide
#   tui_hold_run PID              stops PID in the middle of a verification
#                                 of long.ide (kill -CONT PID lets it go)
#   tui_frame_shown               the number Verifying Frame # shows
#   tui_add_document NAME         Add IDE File in the verify dialog: NAME typed
#                                 over the pattern, until the list shows it
#   tui_fail MESSAGE              shows the screen and ends the test
#
# Nothing is waited for with a fixed sleep alone: every step polls for what
# it expects, so the tests hold on a loaded machine.

tui_begin() {
  command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 1; }
  command -v python3 >/dev/null || { echo "python3 is not installed" >&2; exit 1; }
  # No dot in it: pixforge forms output names from the part before the
  # first dot of the whole path.
  TUI_WORK=$(mktemp -d "${TMPDIR:-/tmp}/zuva-tui-XXXXXX")
  TUI_SOCKET=$TUI_WORK/tmux.socket
  trap tui_end EXIT
  # A UTF-8 locale when there is one, so frames and marks come out whole.
  if locale -a 2>/dev/null | grep -qix 'c.utf-\?8'; then export LC_ALL=C.UTF-8; fi
}

tui_end() {
  tmux -S "$TUI_SOCKET" kill-server >/dev/null 2>&1 || true
  rm -rf "$TUI_WORK"
}

tui_tmux() { tmux -f /dev/null -S "$TUI_SOCKET" "$@"; }

tui_start() {
  local width=$1 height=$2 dir=$3
  shift 3
  rm -f "$TUI_WORK/status"
  {
    printf 'cd %q || exit 1\n' "$dir"
    printf '%q ' "$@"
    printf '2>%q\n' "$TUI_WORK/stderr"
    printf 'echo $? >%q && mv %q %q\n' "$TUI_WORK/status.new" "$TUI_WORK/status.new" \
      "$TUI_WORK/status"
  } >"$TUI_WORK/run.sh"
  tui_tmux new-session -d -x "$width" -y "$height" "bash $TUI_WORK/run.sh"
}

tui_screen() { tui_tmux capture-pane -p 2>/dev/null || true; }

tui_fail() {
  echo "FAIL: $*" >&2
  echo "---- screen ----" >&2
  tui_screen >&2
  if [ -s "$TUI_WORK/stderr" ]; then
    echo "---- standard error ----" >&2
    cat "$TUI_WORK/stderr" >&2
  fi
  exit 1
}

# Polls `check` (a command) every tenth of a second until it succeeds.
tui_poll() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || tui_fail "waited ${seconds}s for $what"
    if [ -e "$TUI_WORK/status" ] && ! [ "$what" = "the end" ]; then
      tui_fail "the program ended (status $(cat "$TUI_WORK/status")) while waiting for $what"
    fi
    sleep 0.1
  done
}

tui_has() { tui_screen | grep -qF -- "$1"; }
tui_has_regex() { tui_screen | grep -qE -- "$1"; }
tui_lacks() { ! tui_has "$1"; }
tui_file_has() { [ -f "$1" ] && grep -qF -- "$2" "$1"; }

tui_wait() { tui_poll "${2:-60}" "\"$1\"" tui_has "$1"; }
tui_wait_regex() { tui_poll "${2:-60}" "/$1/" tui_has_regex "$1"; }
tui_wait_gone() { tui_poll "${2:-60}" "\"$1\" to go" tui_lacks "$1"; }
tui_wait_file() { tui_poll "${3:-60}" "\"$2\" in $1" tui_file_has "$1" "$2"; }

# Keeps `gap` nanoseconds after the moment in variable `mark`.
tui_space() {
  local mark=${!1:-} gap=$2 now
  [ -n "$mark" ] || return 0
  now=$(date +%s%N)
  if [ $((now - mark)) -lt "$gap" ]; then
    sleep "0.$(printf '%09d' $((gap - (now - mark))))"
  fi
}

tui_keys() {
  tui_space TUI_LAST_ESCAPE 300000000
  tui_tmux send-keys "$@"
  case " $* " in *" Escape "*) TUI_LAST_ESCAPE=$(date +%s%N) ;; esac
}

tui_type() {
  tui_space TUI_LAST_ESCAPE 300000000
  tui_tmux send-keys -l -- "$1"
}
tui_resize() { tui_tmux resize-window -x "$1" -y "$2"; }

tui_click() {
  local at
  at=$(tui_screen | python3 -c '
import sys
text = sys.argv[1]
for row, line in enumerate(sys.stdin.read().split("\n"), 1):
    col = line.find(text)
    if col >= 0:
        print(col + 1, row)
        break
' "$1")
  [ -n "$at" ] || tui_fail "no \"$1\" on the screen to click"
  tui_space TUI_LAST_ESCAPE 300000000
  tui_space TUI_LAST_CLICK 600000000
  TUI_LAST_CLICK=$(date +%s%N)
  set -- $at
  tui_tmux send-keys -l $'\e[<0;'"$1;$2"'M'
  tui_tmux send-keys -l $'\e[<0;'"$1;$2"'m'
}

tui_ended() { [ -e "$TUI_WORK/status" ]; }

tui_wait_exit() {
  tui_poll "${1:-60}" "the end" tui_ended
  cat "$TUI_WORK/status"
}

# Sanitizer reports in the program's standard error fail the test.
tui_check_stderr() {
  if grep -qE 'AddressSanitizer|LeakSanitizer|runtime error' "$TUI_WORK/stderr" 2>/dev/null; then
    cat "$TUI_WORK/stderr" >&2
    tui_fail "the sanitizers reported errors"
  fi
}

tui_win_ini() {
  {
    printf '[Drives]\nZ=%s/product\n' "$1"
    if [ -n "${2:-}" ]; then printf '%s\n' "$2"; fi
    printf '\n[ZUVA]\nApplDir=Z:\n'
  } >"$TUI_WORK/win.ini"
  export WININI=$TUI_WORK/win.ini
}

tui_kit_win_ini() {
  printf '[zuva]\nappldir=K:\n\n[Drives]\nK=%s\n' "$1" >"$TUI_WORK/win.ini"
  export WININI=$TUI_WORK/win.ini
  unset DISPLAY WAYLAND_DISPLAY  # the viewer opens no window while tests run
}

# Found among the terminal's processes: other tests may run the same binary.
tui_program_pid() {
  local pids p
  pids=$(tui_tmux display -p '#{pane_pid}')
  for _ in 1 2 3 4; do
    for p in $pids; do
      [ "$(cat "/proc/$p/comm" 2>/dev/null)" = "$1" ] && { echo "$p"; return 0; }
    done
    pids=$(for p in $pids; do pgrep -P "$p" || true; done)
  done
}

# A run of a second or more; the first frame's break keeps the errors-only
# report.
tui_long_run() {
  python3 - "$1" <<'PY'
import sys
docs = sys.argv[1]
with open(docs + '/long.ide', 'w') as out:
    out.write('<FILE>\n')
    for i in range(1, 31001):
        out.write('<FRAME LABEL="F%d"%s>\n' % (i, ' NEXT="NOWHERE"' if i == 1 else ''))
        out.write(''.join('<BUTTON TYPE="FRAME" LINK="!o%d.ide!F%d">\n'
                          % ((i + k) % 10, (i * 7 + k) % 2000 + 1) for k in range(40)))
        out.write('</FRAME>\n')
    out.write('</FILE>\n')
other = ''.join('<FRAME LABEL="F%d">\nFrame %d.\n</FRAME>\n' % (j, j) for j in range(1, 2001))
for k in range(10):
    open('%s/o%d.ide' % (docs, k), 'w').write('<FILE>\n' + other + '</FILE>\n')
PY
}

tui_frame_shown() {
  tui_screen | sed -nE 's/.*Verifying Frame # +([0-9]+) .*/\1/p' | head -1
}
tui_run_going() { [ -n "$(tui_frame_shown)" ] && [ "$(tui_frame_shown)" -lt 31000 ]; }

# Holds the program in the middle of a run, so that what the test does next
# happens while the run goes on, whatever the machine's speed.
tui_hold_run() {
  tui_poll 60 "the run to show a frame" tui_run_going
  kill -STOP "$1"
  tui_run_going || { kill -CONT "$1"; tui_fail "the run ended before it could be held"; }
}

tui_add_document() {
  tui_keys M-f
  tui_wait "Select IDE File"
  tui_keys BSpace BSpace BSpace BSpace BSpace
  tui_type "$1"
  tui_wait "$1  "
  tui_keys Enter
  tui_wait "docs/$1"
}
