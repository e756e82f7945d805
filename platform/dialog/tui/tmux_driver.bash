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
