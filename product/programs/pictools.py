"""What the picture converters and the viewer share.

The converters take DOS names on their command lines (a drive letter,
backslashes, any case), as the conversion dialog builds them from the
product directory, and ordinary paths. `resolve` turns either into a native
path: a drive letter maps through the [Drives] section of WIN.INI (the file
named by $WININI, otherwise $XDG_CONFIG_HOME/zuva/win.ini), both separators
separate, and every existing component is matched ignoring ASCII case, an
exact match first.

The intermediate BIT file (temp.bit) is a netpbm image: PBM for bilevel
pictures, PPM otherwise. The pictures themselves are read and written by
netpbm programs, always started with an argument vector, never through a
shell, and fed their input on standard input so that no name can be taken
for an option.

A converter reports a failure on standard error, as "PROGRAM: why", and
exits with status 1; a command line it does not accept gives status 2.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile


class Failure(Exception):
    """A conversion that cannot be done; the text says why."""


class UsageError(Exception):
    """A command line the program does not accept."""


# ---- WIN.INI and DOS names ----
#
# Read as the platform reads them: WIN.INI and every name are bytes, never
# decoded, so a directory named in UTF-8 (or in no encoding at all) is the
# directory on disk.

def win_ini_path():
    path = os.environ.get("WININI")
    if path:
        return path
    config = os.environ.get("XDG_CONFIG_HOME", "")
    # A relative value is to be ignored, as the XDG rules say.
    if not config.startswith("/"):
        home = os.environ.get("HOME") or os.path.expanduser("~")
        config = os.path.join(home, ".config")
    return os.path.join(config, "zuva", "win.ini")


def ascii_lower(text):
    return "".join(chr(ord(c) + 32) if "A" <= c <= "Z" else c for c in text)


_BLANKS = b" \t"
_BOM = b"\xef\xbb\xbf"


def _unquote(value):
    if len(value) >= 2 and value[:1] in (b'"', b"'") and value[-1:] == value[:1]:
        return value[1:-1]
    return value


def _profile_lines(data):
    """The lines of WIN.INI: each ends at LF, CR LF or a lone CR."""
    lines = re.split(rb"\r\n|\r|\n", data)
    if lines and lines[0].startswith(_BOM):
        lines[0] = lines[0][len(_BOM):]
    return lines


def read_section(section):
    """The keys of a WIN.INI section as bytes (names lower-cased in ASCII),
    the first of duplicate sections and keys counting; empty when the file
    or the section is missing. A line that opens with '[' and has no ']'
    is neither a header nor a key, and does not end a section."""
    try:
        with open(win_ini_path(), "rb") as f:
            data = f.read()
    except OSError:
        return {}
    wanted = section.encode().strip(_BLANKS).lower()
    inside = False
    seen_section = False
    keys = {}
    for raw in _profile_lines(data):
        line = raw.lstrip(_BLANKS)
        if not line or line.startswith(b";"):
            continue
        if line.startswith(b"["):
            end = line.find(b"]")
            if end < 0:
                continue
            name = line[1:end].strip(_BLANKS).lower()
            # Only the first section of a name counts.
            inside = name == wanted and not seen_section
            seen_section = seen_section or inside
            continue
        if not inside or b"=" not in line:
            continue
        key, value = line.split(b"=", 1)
        key = key.strip(_BLANKS).lower()
        if key:
            keys.setdefault(key, _unquote(value.strip(_BLANKS)))
    return keys


def _drive_directory(letter):
    """The directory drive `letter` (an upper-case str) maps to, as bytes,
    or None."""
    return read_section("Drives").get(letter.lower().encode()) or None


def _current_drive():
    """The mapped drive whose directory holds the current directory (the
    most specific one), or None."""
    try:
        cwd = os.getcwdb()
    except OSError:
        return None
    best, best_length = None, 0
    drives = read_section("Drives")
    for key in sorted(drives):  # A first: the first of equally long roots wins
        directory = drives[key]
        if len(key) != 1 or not (b"a" <= key <= b"z") or not directory:
            continue
        try:
            root = os.path.realpath(directory, strict=True)
        except (OSError, ValueError):
            continue
        holds = root == b"/" or cwd == root or cwd.startswith(root + b"/")
        if holds and (best is None or len(root) > best_length):
            best, best_length = key.upper().decode(), len(root)
    return best


def _exists(path):
    try:
        os.stat(path)
        return True
    except (OSError, ValueError):
        return False


def _match_component(directory, component):
    """The entry of `directory` that is `component`: the exact name when it
    exists, else the first in byte order that matches ignoring ASCII case,
    else None."""
    if _exists(directory + component if directory.endswith(b"/") or not directory
               else directory + b"/" + component):
        return component
    try:
        entries = sorted(os.listdir(directory or b"."))
    except (OSError, ValueError):
        return None
    folded = component.lower()
    for entry in entries:
        if entry.lower() == folded:
            return entry
    return None


def resolve_bytes(name):
    """The native path of a DOS name or an ordinary path, both bytes, as the
    platform resolves it; None for a drive letter that is not mapped."""
    if not name:
        return b""
    rest = name
    base = b""
    if len(name) >= 2 and name[1:2] == b":" and name[:1].isalpha() and name[:1].isascii():
        letter = name[:1].upper().decode()
        directory = _drive_directory(letter)
        if directory is None:
            return None
        rest = name[2:]
        # "C:name" is relative to the current directory when that lies on
        # C, otherwise to C's root.
        if rest[:1] in (b"/", b"\\") or _current_drive() != letter:
            base = directory if directory.endswith(b"/") else directory + b"/"
        if not rest.strip(b"/\\"):
            return b"." if not base else directory
    elif name[:1] in (b"/", b"\\"):
        base = b"/"
    parts = [p for p in re.split(rb"[/\\]", rest) if p]
    if not parts:
        return base
    trailing = b"/" if rest[-1:] in (b"/", b"\\") else b""
    joined = base + b"/".join(parts)
    if _exists(joined):
        return joined + trailing
    path = base
    missing = False
    for i, part in enumerate(parts):
        found = None if missing or part in (b".", b"..") else _match_component(path, part)
        if found is None and part not in (b".", b".."):
            missing = True
        path += (b"/" if i > 0 else b"") + (found if found is not None else part)
    return path + trailing


def resolve(name):
    """The native path of a DOS name or an ordinary path. Components from
    the first one that does not exist on are kept as given, so a new file
    gets the name the caller wrote."""
    if not name:
        raise Failure("an empty file name")
    path = resolve_bytes(os.fsencode(name))
    if path is None:
        raise Failure("drive %s: is not mapped: %s has no %s= in its [Drives] section"
                      % (name[0].upper(), win_ini_path(), name[0].upper()))
    return os.fsdecode(path)


# ---- netpbm ----

def _tool(program):
    found = shutil.which(program)
    if found is None:
        raise Failure("the netpbm program %s is not installed (Debian package netpbm)" % program)
    return found


def _stage_error(argv, status, errors):
    text = errors.decode("utf-8", "replace").strip()
    detail = ": " + text.splitlines()[-1] if text else ""
    return "%s failed (exit status %d)%s" % (os.path.basename(argv[0]), status, detail)


def run_pipeline(stages, source, target):
    """Runs the netpbm programs of `stages` (argument vectors) as a pipeline
    from the native file `source` into the native file `target`. The target
    is written beside itself under a temporary name and renamed over the old
    one only when every stage has succeeded, so a failed conversion leaves
    no half-written picture and an older one untouched."""
    directory = os.path.dirname(target) or "."
    if not os.path.isdir(directory):
        raise Failure("%s: the directory %s does not exist" % (target, directory))
    argvs = [[_tool(stage[0])] + list(stage[1:]) for stage in stages]
    try:
        src = open(source, "rb")
    except OSError as e:
        raise Failure("%s: %s" % (source, e.strerror))
    try:
        fd, temporary = tempfile.mkstemp(prefix=".", suffix=".part", dir=directory)
    except OSError as e:
        src.close()
        raise Failure("%s: cannot write in %s: %s" % (target, directory, e.strerror))
    out = os.fdopen(fd, "wb")
    done = False
    try:
        processes = []
        errors = []
        feed = src
        for i, argv in enumerate(argvs):
            err = tempfile.TemporaryFile()
            last = i == len(argvs) - 1
            p = subprocess.Popen(argv, stdin=feed, stdout=out if last else subprocess.PIPE,
                                 stderr=err)
            if feed is not src:
                feed.close()  # the next stage holds it now
            feed = p.stdout
            processes.append(p)
            errors.append(err)
        for argv, p, err in zip(argvs, processes, errors):
            status = p.wait()
            err.seek(0)
            text = err.read()
            err.close()
            if status != 0:
                raise Failure(_stage_error(argv, status, text))
        out.flush()
        os.fsync(out.fileno())
        out.close()
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(temporary, 0o666 & ~umask)
        os.replace(temporary, target)
        done = True
    except OSError as e:
        raise Failure("%s: %s" % (target, e.strerror))
    finally:
        src.close()
        if not out.closed:
            out.close()
        if not done:
            try:
                os.unlink(temporary)
            except OSError:
                pass


def read_header(stream):
    """(magic, width, height) of a netpbm image read from a binary stream,
    or None when the stream does not hold one."""
    magic = stream.read(2)
    if len(magic) != 2 or magic[0:1] != b"P" or magic[1:2] not in b"1234567":
        return None
    if magic == b"P7":
        return _read_pam_header(stream)
    numbers = []
    token = b""
    while len(numbers) < 2:
        c = stream.read(1)
        if not c:
            return None
        if c == b"#":
            while c not in (b"\n", b""):
                c = stream.read(1)
            c = b" "
        if c.isdigit():
            token += c
        elif c.isspace():
            if token:
                numbers.append(int(token))
                token = b""
        else:
            return None
    return magic.decode(), numbers[0], numbers[1]


def _read_pam_header(stream):
    fields = {}
    line = b""
    while True:
        c = stream.read(1)
        if not c:
            return None
        if c != b"\n":
            line += c
            continue
        words = line.split()
        line = b""
        if not words or words[0].startswith(b"#"):
            continue
        if words[0] == b"ENDHDR":
            break
        if len(words) >= 2:
            fields[words[0]] = words[1]
    try:
        return "P7", int(fields[b"WIDTH"]), int(fields[b"HEIGHT"])
    except (KeyError, ValueError):
        return None


def netpbm_header(path):
    """(magic, width, height) of the BIT file at `path`; a Failure when it
    is no netpbm image."""
    try:
        with open(path, "rb") as f:
            header = read_header(f)
    except OSError as e:
        raise Failure("%s: %s" % (path, e.strerror))
    if header is None:
        raise Failure("%s is not a BIT file (a netpbm image) as the readers write it" % path)
    return header


def is_bilevel(magic):
    return magic in ("P1", "P4")


# Bilevel from anything: grey, then black where darker than half.
TO_BILEVEL = [["ppmtopgm"], ["pamthreshold", "-simple", "-threshold=0.5", "-quiet"],
              ["pamtopnm"]]


# ---- the command line ----

def existing_input(name):
    path = resolve(name)
    if not os.path.isfile(path):
        raise Failure("%s: no such file" % name)
    return path


def main(program, usage, body):
    """Runs body(args) and turns its outcome into an exit status."""
    try:
        body(sys.argv[1:])
    except UsageError as e:
        sys.stderr.write("%s: %s\nusage: %s %s\n" % (program, e, program, usage))
        sys.exit(2)
    except Failure as e:
        sys.stderr.write("%s: %s\n" % (program, e))
        sys.exit(1)
    except KeyboardInterrupt:
        sys.exit(130)
    sys.exit(0)
