# make deb, then the package as a user meets it: lintian finds no error
# and no warning; its control data declares what the programs need; and,
# unpacked into a scratch root, a user who is not root runs zuva-setup,
# verifies the installed examples where they lie (index files and reports
# in directories of the user's own) and converts a picture, and nothing is
# written into the unpacked root.
# Usage: bash deb_package_test.sh SOURCE_DIR BINARY_DIR
# Exit status 77: skipped (a sanitizer build, or the package tools missing).
set -u

SRC=$1
BIN=$2
if grep -q '^ZUVA_SANITIZE:BOOL=ON' "$BIN/CMakeCache.txt" 2>/dev/null; then
  echo "SKIP: the package is built and checked once, by the plain build's tests"
  exit 77
fi
for tool in dpkg-buildpackage dh lintian dpkg-deb setpriv; do
  command -v $tool >/dev/null ||
    { echo "SKIP: $tool is not installed (make deps installs it)"; exit 77; }
done

T=$(mktemp -d "${TMPDIR:-/tmp}/deb-e2e-XXXXXX")
trap 'rm -rf "$T"' EXIT
chmod 755 "$T"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The package of the tree as it stands, built once, two jobs at a time.
if ! bash "$SRC/debian/build-package.sh" "$T/out" 2 >"$T/build.out" 2>&1; then
  cat "$T/build.out"
  echo "FAIL: make deb"
  exit 1
fi
version=$(dpkg-parsechangelog -l "$SRC/debian/changelog" -S Version)
deb=$T/out/zuva-tools_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "FAIL: no $deb: $(ls "$T/out")"; exit 1; }

# lintian: nothing at error or warning level (informational tags may stay).
lintian --tag-display-limit 0 "$deb" >"$T/lintian.out" 2>&1
if grep -E '^[EW]: ' "$T/lintian.out"; then fail "lintian reports the lines above"; fi

depends=$(dpkg-deb -f "$deb" Depends)
for need in libfinal0 netpbm python3; do
  [[ ", $depends," == *", $need"[\ ,]* ]] || fail "Depends lacks $need: $depends"
done
# xrefscan map lays the set out with Graphviz's programs.
[[ $(dpkg-deb -f "$deb" Recommends) == *graphviz* ]] || fail "graphviz is not recommended"
# The examples are verified where they are installed: none is compressed.
dpkg-deb -c "$deb" >"$T/contents"
if grep -q 'examples/.*\.gz$' "$T/contents"; then fail "compressed examples: $(grep examples/ "$T/contents")"; fi

root=$T/root
dpkg-deb -x "$deb" "$root"
home=$T/home
mkdir -p "$home"
# The user: nobody when run as root, otherwise whoever runs the test
# (who is then not root either).
if [ "$(id -u)" = 0 ]; then
  chown nobody "$home"
  as_user() {
    setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups \
      env -i HOME="$home" PATH="$root/usr/bin:/usr/bin:/bin" TERM=dumb LC_ALL=C.UTF-8 "$@"
  }
else
  as_user() {
    env -i HOME="$home" PATH="$root/usr/bin:/usr/bin:/bin" TERM=dumb LC_ALL=C.UTF-8 "$@"
  }
fi
[ "$(as_user id -u)" != 0 ] || fail "the user is root"

snapshot() { (cd "$root" && find . -printf '%p %m %s %T@\n' | sort); }
before=$(snapshot)

as_user zuva-setup >"$T/setup.out" 2>&1 || fail "zuva-setup: $(cat "$T/setup.out")"
examples=$root/usr/share/doc/zuva-tools/examples
(cd "$home" && as_user xrefscan verify --index-dir "$home/.cache/zuva/index" \
   --report-dir "$home/.cache/zuva/reports" "$examples/docs.lst") >"$T/verify.out" 2>"$T/verify.err"
status=$?
# The sample has broken references on purpose.
[ $status -eq 2 ] || fail "xrefscan verify: status $status: $(cat "$T/verify.err")"
grep -q "^$examples/manual.ide:[0-9]*:[0-9]*: error: NOT FOUND: FRAME 'SUMMARY'" "$T/verify.out" ||
  fail "the picture link file's broken frame is not reported: $(cat "$T/verify.out")"
grep -q '3 documents verified' "$T/verify.err" || fail "not every document was verified: $(cat "$T/verify.err")"
as_user sh -c 'ppmmake red 4 4 2>/dev/null | ppmtopcx 2>/dev/null >"$HOME/in.pcx"'
(cd "$home" && as_user pixforge convert --from pcx --to bmp in.pcx) >"$T/convert.out" 2>&1 ||
  fail "pixforge convert: $(cat "$T/convert.out")"
man_out=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/xrefscan.1.gz" 2>&1 | head -3)
[[ $man_out == *xrefscan* ]] || fail "man -l xrefscan.1.gz: $man_out"

after=$(snapshot)
[ "$after" = "$before" ] || fail "written into the unpacked root:
$(diff <(echo "$before") <(echo "$after"))"
# Everything the user's commands made is the user's own.
strangers=$(find "$home" ! -user "$(as_user id -un)" ! -path "$home")
[ -z "$strangers" ] || fail "not the user's: $strangers"

if [ $failures -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "the Debian package zuva-tools $version: ok"
