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
import shutil
import subprocess
import sys
import tempfile


class Failure(Exception):
    """A conversion that cannot be done; the text says why."""


class UsageError(Exception):
    """A command line the program does not accept."""


# ---- WIN.INI and DOS names ----

def win_ini_path():
    path = os.environ.get("WININI")
    if path:
        return path
    config = os.environ.get("XDG_CONFIG_HOME") or os.path.join(os.path.expanduser("~"), ".config")
    return os.path.join(config, "zuva", "win.ini")


def ascii_lower(text):
    return "".join(chr(ord(c) + 32) if "A" <= c <= "Z" else c for c in text)


def _unquote(value):
    if len(value) >= 2 and value[0] == value[-1] and value[0] in "\"'":
        return value[1:-1]
    return value


def read_section(section):
    """The keys of a WIN.INI section (names lower-cased), the first of
    duplicates counting; empty when the file or the section is missing."""
    try:
        with open(win_ini_path(), "rb") as f:
            text = f.read().decode("latin-1")
    except OSError:
        return {}
    wanted = ascii_lower(section)
    inside = False
    seen_section = False
    keys = {}
    for raw in text.splitlines():
        line = raw.strip(" \t")
        if not line or line.startswith(";"):
            continue
        if line.startswith("["):
            end = line.find("]")
            name = ascii_lower(line[1:end if end >= 0 else len(line)].strip(" \t"))
            # Only the first section of a name counts.
            inside = name == wanted and not seen_section
            seen_section = seen_section or inside
            continue
        if not inside or "=" not in line:
            continue
        key, value = line.split("=", 1)
        key = ascii_lower(key.strip(" \t"))
        keys.setdefault(key, _unquote(value.strip(" \t")))
    return keys


def _drive_directory(letter):
    directory = read_section("Drives").get(ascii_lower(letter))
    if not directory:
        raise Failure("drive %s: is not mapped: %s has no %s= in its [Drives] section"
                      % (letter, win_ini_path(), letter))
    return directory


def _match_component(directory, component):
    """The entry of `directory` that is `component`: the exact name when it
    exists, else the first in byte order that matches ignoring ASCII case,
    else None."""
    if os.path.lexists(os.path.join(directory, component)):
        return component
    try:
        entries = sorted(os.listdir(directory))
    except OSError:
        return None
    folded = ascii_lower(component)
    for entry in entries:
        if ascii_lower(entry) == folded:
            return entry
    return None


def resolve(name):
    """The native path of a DOS name or an ordinary path. Components from
    the first one that does not exist on are kept as given, so a new file
    gets the name the caller wrote."""
    if not name:
        raise Failure("an empty file name")
    if len(name) >= 2 and name[1] == ":" and name[0].isascii() and name[0].isalpha():
        path = _drive_directory(name[0].upper())
        rest = name[2:]
    elif name[0] in "/\\":
        path, rest = "/", name
    else:
        path, rest = ".", name
    parts = [p for p in rest.replace("\\", "/").split("/") if p not in ("", ".")]
    missing = False
    for part in parts:
        found = None if missing or part == ".." else _match_component(path, part)
        if found is None and part != "..":
            missing = True
        path = os.path.join(path, found if found is not None else part)
    return path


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
