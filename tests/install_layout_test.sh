# make install's layout, and what a user does with it: the installed
# programs find everything through the WIN.INI that zuva-setup writes (none
# of them knows the source or the build tree), the sample documents verify
# where they are installed without a file written there, a copy verifies in
# place, and zuva-setup never writes over anything.
# Usage: bash install_layout_test.sh SOURCE_DIR BINARY_DIR
set -u

SRC=$1
BIN=$2
T=$(mktemp -d "${TMPDIR:-/tmp}/install-e2e-XXXXXX")
trap 'rm -rf "$T"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

stage=$T/stage
if ! DESTDIR=$stage cmake --install "$BIN" --prefix /usr >"$T/install.log" 2>&1; then
  cat "$T/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi
usr=$stage/usr

# ---- the layout: exactly these files, with these modes ----
expected=$(cat <<'LIST'
755 bin/charmill
755 bin/frmnote
755 bin/pixforge
755 bin/xrefscan
755 bin/zuva-setup
644 share/bash-completion/completions/pixforge
644 share/bash-completion/completions/xrefscan
644 share/bash-completion/completions/zuva-setup
644 share/doc/zuva-tools/examples/docs.lst
644 share/doc/zuva-tools/examples/glossary.ide
644 share/doc/zuva-tools/examples/manual.ide
644 share/doc/zuva-tools/examples/pictures/cover.bmp
644 share/doc/zuva-tools/examples/pictures/detail.bmp
644 share/doc/zuva-tools/examples/pictures/help.bmp
644 share/doc/zuva-tools/examples/pictures/map.bmp
644 share/doc/zuva-tools/examples/pictures/tour.pic
644 share/doc/zuva-tools/examples/styles/manual.sty
644 share/doc/zuva-tools/examples/tools/setup.bat
644 share/doc/zuva-tools/examples/tutorial.ide
644 share/man/man1/charmill.1
644 share/man/man1/frmnote.1
644 share/man/man1/pixforge.1
644 share/man/man1/xrefscan.1
644 share/man/man1/zuva-setup.1
644 share/man/man5/zuva-win.ini.5
644 share/zuva/help/xrefscan.ide
755 share/zuva/programs/kompo.exe
644 share/zuva/programs/messages.err
755 share/zuva/programs/peekr.exe
644 share/zuva/programs/pictools.py
755 share/zuva/programs/rdmac
755 share/zuva/programs/rdpcx
755 share/zuva/programs/wrbmp
755 share/zuva/programs/wrg4
755 share/zuva/programs/wrimg
755 share/zuva/programs/wrpcx
LIST
)
actual=$(cd "$usr" && find . -type f -printf '%m %P\n' | sort -k2)
[ "$actual" = "$expected" ] ||
  fail "installed files differ from the layout:
$(diff <(echo "$expected") <(echo "$actual"))"
leftover=$(find "$stage" -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$leftover" ] || fail "installed outside the prefix: $leftover"

# ---- nothing installed names the source or the build tree ----
for program in xrefscan pixforge frmnote charmill; do
  # The strings a program holds; debugging information may name the
  # sources, that is only where they were built.
  objcopy -O binary --only-section=.rodata "$usr/bin/$program" "$T/rodata" 2>/dev/null ||
    { fail "$program: no .rodata to read"; continue; }
  # A source file's own name (assert's and the sanitizers' __FILE__) says
  # where a line is, never where to look for a file.
  for tree in "$SRC" "$BIN"; do
    named=$(strings -a -n 4 "$T/rodata" | grep -F -- "$tree" | grep -vE '\.(c|cc|cpp|h|hpp)$')
    [ -z "$named" ] || fail "$program holds the path $tree: $named"
  done
done
for file in "$usr/bin/zuva-setup" "$usr"/share/bash-completion/completions/*; do
  for tree in "$SRC" "$BIN"; do
    if grep -qF -- "$tree" "$file"; then fail "$(basename "$file") holds the path $tree"; fi
  done
done

# ---- one version: every program's, the Debian changelog's, CHANGELOG.md's ----
version=$("$usr/bin/xrefscan" --version | sed -n 's/^xrefscan //p')
for program in pixforge frmnote charmill zuva-setup; do
  got=$("$usr/bin/$program" --version)
  [ "$got" = "$program $version" ] || fail "$program --version says '$got', xrefscan says $version"
done
debian=$(sed -n '1s/^zuva-tools (\([^)]*\)).*/\1/p' "$SRC/debian/changelog")
[ "$debian" = "$version" ] || fail "debian/changelog is at '$debian', the build at $version"
grep -q "^## $version\$" "$SRC/CHANGELOG.md" || fail "CHANGELOG.md has no section for $version"

# ---- zuva-setup, then the programs, for a user with nothing set up ----
home=$T/home
mkdir -p "$home"
as_user() {
  env -i HOME="$home" PATH="$usr/bin:/usr/bin:/bin" TERM=dumb LC_ALL=C.UTF-8 "$@"
}
snapshot() { (cd "$stage" && find . -printf '%p %m %s %T@\n' | sort); }
before=$(snapshot)
ini=$home/.config/zuva/win.ini
product=$home/.local/share/zuva/product
examples=$usr/share/doc/zuva-tools/examples

# The first contact: the start-up error points at the setup command.
out=$(cd "$home" && as_user xrefscan verify "$examples/docs.lst" 2>&1)
case $out in
  *"ZUVA section in Win.INI does not exist!"*"zuva-setup writes a starter WIN.INI there"*) ;;
  *) fail "before the setup, xrefscan does not point at zuva-setup: $out" ;;
esac

if ! as_user zuva-setup >"$T/setup.out" 2>&1; then
  fail "zuva-setup: $(cat "$T/setup.out")"
fi
wanted="[ZUVA]
ApplDir=Z:
SAMPLE=S:

[Drives]
Z=$product
S=$examples"
[ "$(grep -v '^;' "$ini" 2>/dev/null)" = "$wanted" ] || fail "the starter WIN.INI is
$(cat "$ini" 2>/dev/null)"
for part in programs help; do
  [ "$(readlink "$product/$part")" = "$usr/share/zuva/$part" ] ||
    fail "$product/$part does not link to the installed kit"
done

# The installed sample, verified where it lies.
verdicts() { sed -n 's/^[^:]*:[0-9]*:[0-9]*: error: //p' "$1" | sort; }
(cd "$home" && as_user xrefscan verify --index-dir "$home/index" --report-dir "$home/reports" \
  "$examples/docs.lst") >"$T/installed.out" 2>"$T/installed.err"
status=$?
[ $status -eq 2 ] || fail "verifying the installed sample: status $status: $(cat "$T/installed.err")"
grep -q 'NOT FOUND: FRAME .SUMMARY. (DISPLAY PICTURE' "$T/installed.out" ||
  fail "the picture link file's broken frame is not reported: $(cat "$T/installed.out")"
[ -n "$(find "$home/index" -name '*.FRM' 2>/dev/null)" ] || fail "no index file under --index-dir"

# A copy of it, set up by zuva-setup --examples, verified in place: the same verdicts.
copy=$home/my-sample
if ! as_user WININI="$home/copy.ini" zuva-setup --examples "$copy" >"$T/copy.out" 2>&1; then
  fail "zuva-setup --examples: $(cat "$T/copy.out")"
fi
(cd "$home" && as_user WININI="$home/copy.ini" xrefscan verify --all-messages --append -o "$copy/report.lnk" \
  "$copy/docs.lst") >"$T/copy.verdicts" 2>"$T/copy.err"
status=$?
[ $status -eq 2 ] || fail "verifying the copy: status $status: $(cat "$T/copy.err")"
[ "$(verdicts "$T/copy.verdicts")" = "$(verdicts "$T/installed.out")" ] ||
  fail "the copy and the installed sample differ:
$(diff <(verdicts "$T/installed.out") <(verdicts "$T/copy.verdicts"))"
[ -f "$copy/manual.FRM" ] && [ -s "$copy/report.lnk" ] ||
  fail "the copy has no index file or report beside it"

# PIXFORGE converts through the product directory, where temp.bit goes.
printf 'P3\n2 2\n255\n255 0 0  0 255 0\n0 0 255  255 255 255\n' | ppmtopcx >"$home/in.pcx" 2>/dev/null
if ! (cd "$home" && as_user pixforge convert --from pcx --to bmp in.pcx -o out.bmp) \
     >"$T/convert.out" 2>&1; then
  fail "pixforge convert: $(cat "$T/convert.out")"
fi
[ -s "$home/out.bmp" ] && [ -f "$product/temp.bit" ] ||
  fail "pixforge convert wrote no out.bmp or no temp.bit in the product directory"

[ "$(snapshot)" = "$before" ] || fail "something was written into the installed tree:
$(diff <(echo "$before") <(snapshot))"

# ---- zuva-setup writes over nothing ----
# Each case: what stands at WIN.INI's name beforehand. zuva-setup exits 1,
# leaves it as it was and prepares nothing.
mkdir -p "$T/cases"
for kind in file link-to-file dangling-link directory; do
  dir=$T/cases/$kind
  mkdir -p "$dir"
  name=$dir/win.ini
  case $kind in
    file) printf '[Mine]\nkey=1\n' >"$name" ;;
    link-to-file) printf 'theirs\n' >"$dir/target" && ln -s target "$name" ;;
    dangling-link) ln -s missing "$name" ;;
    directory) mkdir "$name" ;;
  esac
  listing=$(cd "$dir" && find . -printf '%p %s %T@\n' | sort; cat "$name" 2>/dev/null)
  HOME=$dir/home WININI=$name "$usr/bin/zuva-setup" >"$T/case.out" 2>&1
  status=$?
  [ $status -eq 1 ] || fail "$kind at WIN.INI's name: status $status"
  grep -q 'exists and is left as it is' "$T/case.out" || fail "$kind: $(cat "$T/case.out")"
  [ "$(cd "$dir" && find . -printf '%p %s %T@\n' | sort; cat "$name" 2>/dev/null)" = "$listing" ] ||
    fail "$kind at WIN.INI's name was changed, or something was made beside it"
done

# --print writes nothing but standard output; a mistake is a usage error.
HOME=$T/cases/print WININI=$T/cases/print.ini "$usr/bin/zuva-setup" --print >"$T/print.out" 2>&1 ||
  fail "zuva-setup --print: $(cat "$T/print.out")"
grep -qx 'ApplDir=Z:' "$T/print.out" || fail "zuva-setup --print: $(cat "$T/print.out")"
[ ! -e "$T/cases/print.ini" ] || fail "zuva-setup --print wrote WIN.INI"
HOME=$T/cases/bad "$usr/bin/zuva-setup" --bogus >"$T/bad.out" 2>&1
status=$?
[ $status -eq 1 ] && grep -q "Try 'zuva-setup --help'" "$T/bad.out" ||
  fail "zuva-setup --bogus: status $status: $(cat "$T/bad.out")"
[ ! -e "$T/cases/bad" ] || fail "zuva-setup --bogus made its directories"

if [ $failures -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "install layout, zuva-setup and the installed programs: ok"
