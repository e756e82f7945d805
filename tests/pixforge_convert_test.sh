# Real conversions through `pixforge convert` and the product's converters:
# a MacPaint and a PCX picture made here with netpbm go to every output
# type, are read back with netpbm and checked for their size.
# Usage: bash pixforge_convert_test.sh SOURCE_DIR BINARY_DIR
set -u

SRC=$1
BIN=$2
PIXFORGE=$BIN/bin/pixforge
PROGRAMS=$SRC/product/programs

for tool in pbmmake pbmtomacp macptopbm pgmramp ppmtopcx bmptopnm tifftopnm pcxtoppm gemtopnm \
            pnmfile ppmtopgm pamthreshold pamtopnm python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is not installed (Debian packages netpbm, python3)"
    exit 1
  fi
done
[ -x "$PIXFORGE" ] || { echo "FAIL: $PIXFORGE is not built"; exit 1; }

T=$(mktemp -d "${TMPDIR:-/tmp}/pixforge-e2e-XXXXXX")
trap 'rm -rf "$T"' EXIT
mkdir -p "$T/prod" "$T/pics/Out"
ln -s "$PROGRAMS" "$T/prod/programs"
cat >"$T/win.ini" <<EOF
[zuva]
appldir=P:
[Drives]
P=$T/prod
Q=$T/pics
EOF
export WININI=$T/win.ini
# The viewer must not open windows on a desktop while the tests run.
unset DISPLAY WAYLAND_DISPLAY

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# size FILE READER: "W H" of a picture read back with READER.
size() {
  "$2" <"$1" 2>/dev/null | pnmfile 2>/dev/null | sed -n 's/.*, \([0-9]*\) by \([0-9]*\).*/\1 \2/p'
}

# The compression of a TIFF's first image (4 is CCITT Group 4).
tiff_compression() {
  python3 - "$1" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()
e = "<" if data[:2] == b"II" else ">"
ifd, = struct.unpack(e + "I", data[4:8])
count, = struct.unpack(e + "H", data[ifd:ifd + 2])
for i in range(count):
    tag, kind, n, value = struct.unpack(e + "HHI4s", data[ifd + 2 + 12 * i:ifd + 14 + 12 * i])
    if tag == 259:
        print(struct.unpack(e + "H", value[:2])[0])
EOF
}

# Pictures: a MacPaint picture (always 576 x 720) and a grey 40 x 24 PCX.
pbmmake -g 576 720 | pbmtomacp >"$T/pics/cat.mac" || fail "pbmtomacp"
pgmramp -lr 40 24 | ppmtopcx >"$T/pics/dog.pcx" 2>/dev/null || fail "ppmtopcx"

# convert FROM TO INPUT OUTPUT READER "W H" [--reduce N]
convert() {
  local from=$1 to=$2 input=$3 output=$4 reader=$5 want=$6
  shift 6
  local err
  if ! err=$("$PIXFORGE" convert --from "$from" --to "$to" "$@" "$input" -o "$output" \
    2>&1 >/dev/null); then
    fail "$from to $to $*: pixforge convert failed: $err"
    return
  fi
  local got
  got=$(size "$output" "$reader")
  [ "$got" = "$want" ] || fail "$from to $to $*: $output read back as '$got', expected '$want'"
}

convert mac bmp "$T/pics/cat.mac" "$T/out-cat.bmp" bmptopnm "576 720"
convert mac g4 "$T/pics/cat.mac" "$T/out-cat.g4" tifftopnm "576 720"
convert mac img "$T/pics/cat.mac" "$T/out-cat.img" gemtopnm "576 720"
convert mac pcx "$T/pics/cat.mac" "$T/out-cat.pcx" pcxtoppm "576 720"
convert mac pcx "$T/pics/cat.mac" "$T/out-cat25.pcx" pcxtoppm "432 540" --reduce 25
convert pcx bmp "$T/pics/dog.pcx" "$T/out-dog.bmp" bmptopnm "40 24"
convert pcx g4 "$T/pics/dog.pcx" "$T/out-dog.g4" tifftopnm "40 24"
convert pcx img "$T/pics/dog.pcx" "$T/out-dog.img" gemtopnm "40 24"

for g4 in "$T/out-cat.g4" "$T/out-dog.g4"; do
  [ "$(tiff_compression "$g4")" = 4 ] || fail "$g4 is not compressed with CCITT Group 4"
done

# The pixels survive the trip: every picture, made bilevel the same way,
# equals its original (G4 and IMG are bilevel, so the grey ramp is compared
# after the same threshold).
pixels() {
  "$2" <"$1" 2>/dev/null | ppmtopgm | pamthreshold -simple -threshold=0.5 -quiet |
    pamtopnm -plain | tail -n +3 | tr -d ' \n' | md5sum
}
cat_pixels=$(pixels "$T/pics/cat.mac" macptopbm)
dog_pixels=$(pixels "$T/pics/dog.pcx" pcxtoppm)
[ "$cat_pixels" != "$dog_pixels" ] || fail "the two test pictures look alike"
for pair in out-cat.bmp:bmptopnm out-cat.g4:tifftopnm out-cat.img:gemtopnm out-cat.pcx:pcxtoppm; do
  [ "$(pixels "$T/${pair%%:*}" "${pair##*:}")" = "$cat_pixels" ] ||
    fail "${pair%%:*} does not hold the MacPaint picture's pixels"
done
for pair in out-dog.bmp:bmptopnm out-dog.g4:tifftopnm out-dog.img:gemtopnm; do
  [ "$(pixels "$T/${pair%%:*}" "${pair##*:}")" = "$dog_pixels" ] ||
    fail "${pair%%:*} does not hold the PCX picture's pixels"
done

# The default output name: the input's stem with the type's extension.
cp "$T/pics/dog.pcx" "$T/Dog.Pcx"
out=$("$PIXFORGE" convert --from pcx --to img "$T/Dog.Pcx" 2>&1)
[ "$out" = "$T/Dog.IMG" ] && [ -f "$T/Dog.IMG" ] || fail "default output name: '$out'"

# DOS names: a drive letter, backslashes, any case.
out=$("$PIXFORGE" convert --from MAC --to BMP 'Q:\CAT.MAC' -o 'q:\OUT\Cat.Bmp' 2>&1)
[ -f "$T/pics/Out/Cat.Bmp" ] || fail "DOS names: no $T/pics/Out/Cat.Bmp ($out)"
[ -f "$T/prod/temp.bit" ] || fail "the intermediate file is not the product directory's temp.bit"

# Names with blanks reach the converters whole.
mkdir -p "$T/my pics"
cp "$T/pics/cat.mac" "$T/my pics/cat one.mac"
out=$("$PIXFORGE" convert --from mac --to bmp "$T/my pics/cat one.mac" -o "$T/my pics/cat two.bmp" 2>&1)
[ "$out" = "$T/my pics/cat two.bmp" ] || fail "names with blanks: '$out'"
[ "$(pixels "$T/my pics/cat two.bmp" bmptopnm)" = "$cat_pixels" ] ||
  fail "names with blanks: cat two.bmp does not hold the MacPaint picture's pixels"

# Refusals and failures end non-zero with the reason.
expect_failure() {
  local what=$1 pattern=$2
  shift 2
  local err
  if err=$("$@" 2>&1); then
    fail "$what: succeeded"
  elif ! grep -qF -- "$pattern" <<<"$err"; then
    fail "$what: expected '$pattern' in: $err"
  fi
}
expect_failure "PCX to PCX" "not converted to its own type" \
  "$PIXFORGE" convert --from pcx --to pcx "$T/pics/dog.pcx"
expect_failure "reduce without PCX" "option '--reduce' applies only to --to pcx" \
  "$PIXFORGE" convert --from mac --to bmp --reduce 25 "$T/pics/cat.mac"
expect_failure "reduce 0" "Re-enter number without the leading zero" \
  "$PIXFORGE" convert --from mac --to pcx --reduce 05 "$T/pics/cat.mac"
printf 'not a picture\n' >"$T/bad.pcx"
expect_failure "a text as PCX" "rdpcx: $T/bad.pcx is not a PCX picture" \
  "$PIXFORGE" convert --from pcx --to bmp "$T/bad.pcx" -o "$T/bad.bmp"
[ -e "$T/bad.bmp" ] && fail "a failed conversion left $T/bad.bmp"
expect_failure "unmapped drive" "drive R: is not mapped" \
  "$PIXFORGE" convert --from mac --to bmp "$T/pics/cat.mac" -o 'R:\cat.bmp'
expect_failure "no product" "has no appldir in section [zuva]" \
  env WININI="$T/none.ini" "$PIXFORGE" convert --from mac --to bmp "$T/pics/cat.mac"

# A writer that fails leaves an older output as it was, and no scraps.
printf 'P4\n8 8\n' >"$T/prod/temp.bit"  # a header without its pixels
printf 'older' >"$T/keep.bmp"
expect_failure "wrbmp on a torn BIT file" "wrbmp: ppmtobmp failed" \
  "$T/prod/programs/wrbmp" 'P:\temp.bit' "$T/keep.bmp"
[ "$(cat "$T/keep.bmp")" = older ] || fail "a failed writer replaced keep.bmp"
ls -A "$T" | grep -q '\.part$' && fail "a failed writer left a temporary file"

# The converters take exactly their command lines.
expect_failure "rdmac with one name" "usage: rdmac BITFILE PICTURE.MAC" \
  "$T/prod/programs/rdmac" 'P:\temp.bit'
expect_failure "wrpcx with a bad reduction" "the reduction is a fraction from .01 to .99" \
  "$T/prod/programs/wrpcx" 'P:\temp.bit' "$T/x.pcx" -r 25

# The viewer tells the type and size.
out=$("$T/prod/programs/peekr.exe" "$T/out-cat25.pcx" 2>&1)
[ "$out" = "$T/out-cat25.pcx: PCX picture, 432 x 540 pixels" ] || fail "peekr.exe: '$out'"
out=$("$T/prod/programs/peekr.exe" 'P:\TEMP.BIT' 2>&1)
[ "$out" = 'P:\TEMP.BIT: netpbm picture, 8 x 8 pixels' ] || fail "peekr.exe on temp.bit: '$out'"
expect_failure "peekr.exe on a text" "not a picture type the viewer knows" \
  "$T/prod/programs/peekr.exe" "$T/win.ini"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "pixforge conversions: all passed"
