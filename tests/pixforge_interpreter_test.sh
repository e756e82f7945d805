# The product's converters and viewer run on the system's Python, not on
# whatever python3 comes first on the PATH: a version manager's shim there
# costs about a second a start, and a stray interpreter may lack what the
# converters take for granted. A python3 put first on the PATH records that
# it was started; after a whole conversion and a look with the viewer it
# must not have been.
# Usage: bash pixforge_interpreter_test.sh SOURCE_DIR BINARY_DIR
set -u

SRC=$1
BIN=$2
PIXFORGE=$BIN/bin/pixforge
PROGRAMS=$SRC/product/programs

for tool in pbmmake pbmtomacp bmptopnm pnmfile; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (Debian package netpbm)"; exit 1; }
done
[ -x /usr/bin/python3 ] || { echo "FAIL: /usr/bin/python3 is not installed (Debian package python3)"; exit 1; }
[ -x "$PIXFORGE" ] || { echo "FAIL: $PIXFORGE is not built"; exit 1; }

T=$(mktemp -d "${TMPDIR:-/tmp}/pixforge-python-XXXXXX")
trap 'rm -rf "$T"' EXIT
mkdir -p "$T/prod" "$T/fake"
ln -s "$PROGRAMS" "$T/prod/programs"
cat >"$T/win.ini" <<EOF
[zuva]
appldir=P:
[Drives]
P=$T/prod
EOF
export WININI=$T/win.ini
unset DISPLAY WAYLAND_DISPLAY

# The stand-in does the work too, so that a converter started through it
# would still succeed and only the record tells.
cat >"$T/fake/python3" <<EOF
#!/bin/sh
echo "\$@" >>"$T/fake-used"
exec /usr/bin/python3 "\$@"
EOF
chmod +x "$T/fake/python3"
export PATH="$T/fake:$PATH"
[ "$(command -v python3)" = "$T/fake/python3" ] || { echo "FAIL: the stand-in python3 is not first"; exit 1; }

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

pbmmake -g 576 720 | pbmtomacp >"$T/cat.mac" || fail "pbmtomacp"
if ! err=$("$PIXFORGE" convert --from mac --to bmp "$T/cat.mac" -o "$T/cat.bmp" 2>&1 >/dev/null); then
  fail "pixforge convert failed: $err"
fi
got=$(bmptopnm <"$T/cat.bmp" 2>/dev/null | pnmfile 2>/dev/null)
case $got in *"576 by 720"*) ;; *) fail "cat.bmp read back as '$got'" ;; esac
out=$("$T/prod/programs/peekr.exe" "$T/cat.bmp" 2>&1) || fail "peekr.exe failed: $out"

if [ -e "$T/fake-used" ]; then
  fail "the python3 first on the PATH ran: $(tr '\n' ';' <"$T/fake-used")"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "pixforge on the system interpreter: all passed"
