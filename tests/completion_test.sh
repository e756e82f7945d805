# Bash completion as bash runs it: each case sets COMP_WORDS and COMP_CWORD
# as bash does for the line typed (bash splits "--format=js" at the '='),
# calls the completion function and compares COMPREPLY, sorted. Then the
# files are found by bash-completion's own loader where they are installed.
# Usage: bash completion_test.sh SOURCE_DIR BINARY_DIR
set -u

SRC=$(cd "$1" && pwd)
T=$(mktemp -d "${TMPDIR:-/tmp}/completion-e2e-XXXXXX")
trap 'rm -rf "$T"' EXIT

mkdir -p "$T/work/sub dir" "$T/work/docs"
touch "$T/work/a.ide" "$T/work/B.IDE" "$T/work/set.lst" "$T/work/notes.txt" \
      "$T/work/cover.pcx" "$T/work/MAP.MAC" "$T/work/shot.bmp" "$T/work/known.json" \
      "$T/work/docs/c.ide"

# Each case: the words (| between them, the last one being completed),
# then the completions expected, one a line after a tab-separated list.
cases=$(cat <<'CASES'
xrefscan|	verify map lsp --help --version
xrefscan|ve	verify
xrefscan|verify|--ap	--append
xrefscan|verify|--in	--index-dir
xrefscan|verify|-	@verify@
xrefscan|verify|	B.IDE a.ide docs set.lst sub dir
xrefscan|verify|--yes|d	docs
xrefscan|verify|docs/	docs/c.ide
xrefscan|verify|--format|	text json sarif junit github html
xrefscan|verify|--format|=|j	json junit
xrefscan|verify|--format|=	text json sarif junit github html
xrefscan|verify|--index-dir|	docs sub dir
xrefscan|verify|--baseline|	docs known.json sub dir
xrefscan|verify|-o|n	notes.txt
xrefscan|verify|--start|	
xrefscan|map|-	@map@
xrefscan|map|--format|	svg png dot json
xrefscan|map|--collapse|	
xrefscan|map|	B.IDE a.ide docs set.lst sub dir
xrefscan|lsp|--	--stdio --help --version
xrefscan|bogus|	
pixforge|	convert --help --version
pixforge|convert|-	@convert@
pixforge|convert|--from|	mac pcx
pixforge|convert|--to|=|	bmp g4 img pcx
pixforge|convert|	MAP.MAC cover.pcx docs sub dir
pixforge|convert|--from|pcx|	cover.pcx docs sub dir
pixforge|convert|--from|=|mac|	MAP.MAC docs sub dir
pixforge|convert|-o|s	set.lst shot.bmp sub dir
zuva-setup|--	--examples --print --help --version
zuva-setup|--examples|	docs sub dir
CASES
)
# The options a command accepts, from its option table in the code, so a
# new option that completion does not offer fails here.
table() {
  grep -o '{k[A-Za-z]*, *\(nullptr\|"[a-z-]*"\), *\(0\|'"'.'"'\), *\(true\|false\)}' "$SRC/$1" |
    sed 's/^{k[A-Za-z]*, *\([^,]*\), *\([^,]*\),.*/\1 \2/' |
    while read -r name letter; do
      [ "$name" = nullptr ] || printf -- '--%s ' "${name//\"/}"
      [ "$letter" = 0 ] || printf -- '-%s ' "${letter//\'/}"
    done
}
cases=${cases//@verify@/$(table verifier/app/batch_options.cpp)}
cases=${cases//@map@/$(table verifier/app/map_command.cpp)}
cases=${cases//@convert@/$(table pixforge/convert_command.cpp)}

out=$(cd "$T/work" && bash --norc --noprofile -c '
  . "$1/completion/xrefscan"; . "$1/completion/pixforge"; . "$1/completion/zuva-setup"
  while IFS=$'"'\t'"' read -r line expected; do
    IFS="|" read -r -a COMP_WORDS <<<"$line"
    # A line that ends in "|" completes an empty word.
    [[ $line == *"|" ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    case ${COMP_WORDS[0]} in
      xrefscan) _xrefscan ;; pixforge) _pixforge ;; zuva-setup) _zuva_setup ;;
    esac
    got=$(printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd" ")
    want=$(printf "%s\n" $expected | LC_ALL=C sort | paste -sd" ")
    # Names with blanks are compared as the list of words they make.
    got=$(printf "%s\n" $got | LC_ALL=C sort | paste -sd" ")
    [ "$got" = "$want" ] || echo "FAIL: [${line}]: got [$got], expected [$want]"
  done <<<"$2"
' bash "$SRC" "$cases")
failures=0
if [ -n "$out" ]; then
  echo "$out"
  failures=$(grep -c '^FAIL' <<<"$out")
fi

# The files under the names bash-completion loads on demand, from the
# directory they are installed in (share/bash-completion/completions).
if [ -r /usr/share/bash-completion/bash_completion ]; then
  share=$T/share/bash-completion/completions
  mkdir -p "$share"
  cp "$SRC"/completion/xrefscan "$SRC"/completion/pixforge "$SRC"/completion/zuva-setup "$share/"
  for command in xrefscan pixforge zuva-setup; do
    got=$(XDG_DATA_DIRS=$T/share bash --norc --noprofile -c '
      . /usr/share/bash-completion/bash_completion
      __load_completion "$1" && complete -p "$1"' bash "$command" 2>&1)
    case $got in
      "complete -F _"*" $command") ;;
      *) echo "FAIL: bash-completion does not load $command: $got"
         failures=$((failures + 1)) ;;
    esac
  done
  # PIXFORGE's completion takes its helpers from xrefscan's file.
  got=$(XDG_DATA_DIRS=$T/share bash --norc --noprofile -c '
    . /usr/share/bash-completion/bash_completion
    __load_completion pixforge && cd "$1" && COMP_WORDS=(pixforge convert "") COMP_CWORD=2 &&
    _pixforge && printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd" "' bash "$T/work" 2>&1)
  [ "$got" = "MAP.MAC cover.pcx docs sub dir" ] ||
    { echo "FAIL: pixforge loaded alone completes [$got]"; failures=$((failures + 1)); }
else
  echo "bash-completion is not installed: its loader is not tried"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "completion: ok"
