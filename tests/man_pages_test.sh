# The man pages as man-db reads them: lexgrog finds each page's name line
# and man --warnings has nothing to say. And the pages and the programs
# agree on the options: every option a program accepts (its option table,
# or the words its entry compares) is described in its page, and every
# option the page describes is one the program accepts.
# Usage: bash man_pages_test.sh SOURCE_DIR BINARY_DIR
set -u

SRC=$1
BIN=$2
for tool in lexgrog man python3; do
  command -v $tool >/dev/null || { echo "SKIP: $tool is not installed (Debian man-db)"; exit 77; }
done
pages=(xrefscan.1 frmnote.1 charmill.1 pixforge.1 zuva-setup.1 zuva-win.ini.5)
failures=0
for page in "${pages[@]}"; do
  file=$BIN/man/$page
  if [ ! -s "$file" ]; then
    echo "FAIL: $page was not built (is scdoc installed?)"
    failures=$((failures + 1))
    continue
  fi
  name=${page%.*}
  if ! out=$(lexgrog "$file" 2>&1) || [[ $out != *": \"$name - "* ]]; then
    echo "FAIL: lexgrog $page: $out"
    failures=$((failures + 1))
  fi
  # man --warnings sends groff's warnings to standard error; the page
  # itself is thrown away.
  warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "FAIL: man --warnings $page:"
    echo "$warnings"
    failures=$((failures + 1))
  fi
done

python3 - "$SRC" <<'PY' || failures=$((failures + 1))
import re, sys

src = sys.argv[1]

def read(path):
    with open(f"{src}/{path}") as f:
        return f.read()

def table_options(path):
    """The options of a getopt_long table: {kId, "name", 'c', takesValue}."""
    found = set()
    for name, letter in re.findall(r'\{\s*k\w+\s*,\s*(nullptr|"[a-z-]+")\s*,\s*(0|\'.\')\s*,\s*(?:true|false)\s*\}',
                                   read(path)):
        if name != "nullptr":
            found.add("--" + name.strip('"'))
        if letter != "0":
            found.add("-" + letter.strip("'"))
    return found

def compared_words(path):
    """The words a program's entry compares its arguments with."""
    return set(re.findall(r'"(--?[a-z][a-z-]*)"', read(path)))

def case_patterns(path):
    """The options of a shell script's case over its arguments."""
    found = set()
    for patterns in re.findall(r'^\s*(-[^)\n]*)\)', read(path), re.M):
        for p in patterns.split("|"):
            p = p.strip().split("=")[0]
            if re.fullmatch(r"--?[a-z][a-z-]*", p):
                found.add(p)
    return found

def page_options(page):
    """The options the page describes: the bold words of its definition lines."""
    found = set()
    for line in read(f"man/{page}.scd").splitlines():
        if line.startswith("*-"):
            found |= set(re.findall(r"\*(--?[a-z][a-z-]*)\*", line))
    return found

programs = {
    "xrefscan.1": compared_words("verifier/app/main.cpp") | table_options("verifier/app/batch_options.cpp")
                  | table_options("verifier/app/map_command.cpp")
                  | compared_words("verifier/lsp/lsp_command.cpp"),
    "pixforge.1": compared_words("pixforge/main.cpp") | table_options("pixforge/convert_command.cpp"),
    "frmnote.1": compared_words("frmnote/main.cpp"),
    "charmill.1": compared_words("charmill/main.cpp"),
    "zuva-setup.1": case_patterns("setup/zuva-setup.in"),
}
bad = False
for page, accepted in programs.items():
    if len(accepted) < 2:
        print(f"FAIL: found no options for {page} in the code: {sorted(accepted)}")
        bad = True
        continue
    described = page_options(page)
    for option in sorted(accepted - described):
        print(f"FAIL: {page} does not describe {option}, which the program accepts")
        bad = True
    for option in sorted(described - accepted):
        print(f"FAIL: {page} describes {option}, which the program does not accept")
        bad = True
sys.exit(1 if bad else 0)
PY

if [ $failures -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "man pages: ok"
