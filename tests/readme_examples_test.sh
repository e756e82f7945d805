# The README's examples, run as a reader would run them: the files it shows
# are written, its commands run and their exit status checked, the output it
# shows compared, and each CI job's verify commands run with the job's
# variables pointing into a scratch directory, their output read back by a
# parser for its format.
# Usage: bash readme_examples_test.sh SOURCE_DIR BINARY_DIR
set -u

SRC=$1
BIN=$2
[ -x "$BIN/bin/xrefscan" ] || { echo "FAIL: $BIN/bin/xrefscan is not built"; exit 1; }
command -v python3 >/dev/null || { echo "FAIL: python3 is not installed"; exit 1; }

T=$(mktemp -d "${TMPDIR:-/tmp}/readme-e2e-XXXXXX")
trap 'rm -rf "$T"' EXIT
mkdir -p "$T/work"

python3 - "$SRC/README.md" "$T/work" "$SRC/product" "$BIN/bin" <<'PY'
import json, os, re, subprocess, sys
import xml.etree.ElementTree as ET

readme, work, product, bindir = sys.argv[1:]
text = open(readme).read()
failures = []

def fail(what):
    failures.append(what)
    print("FAIL: " + what)

# Each marker is followed by the next fenced block.
marker = re.compile(
    r"<!-- example-(file|run|output|ci)(?:: ([^ ]*))? -->\s*\n```[^\n]*\n(.*?)\n```", re.S)
env = dict(os.environ, PATH=bindir + os.pathsep + os.environ["PATH"])
env.pop("WININI", None)
env["TERM"] = "dumb"
last_out = None
seen = {"file": 0, "run": 0, "output": 0, "ci": 0}

def run(script, extra=None):
    e = dict(env, **(extra or {}))
    p = subprocess.run(["bash", "-e", "-c", script], cwd=work, env=e, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
    return p.returncode, p.stdout, p.stderr

def check_format(command, out):
    m = re.search(r"--format[= ](\w+)", command)
    form = m.group(1) if m else "text"
    try:
        if form == "json":
            json.loads(out)
        elif form == "sarif":
            if json.loads(out).get("version") != "2.1.0":
                raise ValueError("not SARIF 2.1.0")
        elif form == "junit":
            if ET.fromstring(out).tag not in ("testsuites", "testsuite"):
                raise ValueError("no test suites")
        elif form == "github":
            for line in out.splitlines():
                if not line.startswith("::"):
                    raise ValueError("not a workflow command: " + line)
        else:
            for line in out.splitlines():
                if not re.match(r"[^:]+:\d+:\d+: (error|warning): ", line):
                    raise ValueError("not a diagnostic: " + line)
    except (ValueError, ET.ParseError) as e:
        fail("%s: its output does not read as %s: %s" % (command, form, e))

for kind, arg, body in marker.findall(text):
    seen[kind] += 1
    if kind == "file":
        path = os.path.join(work, arg)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(body.replace("/opt/zuva", product) + "\n")
    elif kind == "run":
        status, out, err = run(body)
        last_out = out
        if status != int(arg):
            fail("the block ending in %r exited %d, not %s:\n%s" % (body.splitlines()[-1], status, arg, err))
    elif kind == "output":
        got = (last_out or "").replace(work + "/", "")
        if got.rstrip("\n") != body:
            fail("the output shown is not what the command printed:\n%s" % got)
    else:
        if arg in ("github", "gitlab"):
            import yaml
            try:
                yaml.safe_load(body)
            except yaml.YAMLError as e:
                fail("the %s job is not YAML: %s" % (arg, e))
        before = sorted(os.listdir(os.path.join(work, "docs")))
        commands = re.findall(r"xrefscan verify[^'\n]*", body)
        if not commands:
            fail("the %s job runs no verify command" % arg)
        scratch = os.path.join(work, ".ci-" + arg)
        os.makedirs(scratch, exist_ok=True)
        variables = {"RUNNER_TEMP": scratch, "WORKSPACE_TMP": scratch, "WORKSPACE": work,
                     "CI_PROJECT_DIR": work, "WININI": os.path.join(work, "win.ini")}
        for command in commands:
            # What the command writes is read here rather than redirected.
            command = re.split(r" > | \|\| ", command)[0]
            # The set is verified again and again: each run replaces the
            # report of the one before.
            status, out, err = run(command + (" --yes" if "--yes" not in command else ""), variables)
            if status != 0:
                fail("%s job: %r exited %d:\n%s" % (arg, command, status, err))
            check_format(command, out)
        # The job keeps the checkout clean: nothing made or removed beside
        # the documents (a report replaced and deleted again counts too).
        after = sorted(os.listdir(os.path.join(work, "docs")))
        if after != before:
            fail("%s job: the documents' directory changed: made %s, removed %s"
                 % (arg, sorted(set(after) - set(before)), sorted(set(before) - set(after))))

for kind, count in seen.items():
    if count == 0:
        fail("the README has no example-%s block" % kind)
sys.exit(1 if failures else 0)
PY
status=$?
[ $status -eq 0 ] && echo "PASS: the README's examples"
exit $status
