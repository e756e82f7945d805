#!/usr/bin/env bash
# Neovim's built-in language client drives `xrefscan lsp` on a copy of the
# sample set (tests/lsp/neovim_client.lua says what it checks), and the
# set is left exactly as it was: the server writes no file.
#   bash tests/lsp_neovim_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
bin=$(cd "$2" && pwd)
if ! command -v nvim >/dev/null 2>&1; then
  echo "lsp_neovim_test: nvim is not installed (Debian package neovim)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/docs"
cp -R "$src/examples/." "$work/docs/"
python3 "$src/examples/make-piclink.py" "$work/docs/pictures/tour.pic"
cat >"$work/win.ini" <<INI
[Drives]
Z=$src/product
S=$work/docs

[ZUVA]
ApplDir=Z:
SAMPLE=S:
INI
# The set and WIN.INI; Neovim keeps its own log under HOME.
snapshot() { (cd "$work" && find docs win.ini -printf '%p %s %T@ %m\n' | sort); }
before=$(snapshot)
status=0
XREFSCAN=$bin/bin/xrefscan DOCS=$work/docs WININI=$work/win.ini HOME=$work XDG_STATE_HOME=$work/state \
  timeout 120 nvim --headless --clean -n -i NONE -c "luafile $src/tests/lsp/neovim_client.lua" \
  </dev/null >"$work/out.txt" 2>"$work/err.txt" || status=$?
cat "$work/out.txt" "$work/err.txt"
if [ "$status" != 0 ]; then
  echo "lsp_neovim_test: neovim ended with status $status" >&2
  exit 1
fi
grep -q 'every check holds' "$work/out.txt" || { echo "lsp_neovim_test: no verdict from the client" >&2; exit 1; }
after=$(snapshot)
if [ "$before" != "$after" ]; then
  echo "lsp_neovim_test: files changed during the session:" >&2
  diff <(echo "$before") <(echo "$after") >&2 || true
  exit 1
fi
echo "lsp_neovim_test: passed"
