#!/usr/bin/env python3
"""Writes IDE documents for the benchmarks, each with an HTML twin.

A document NAME.ide holds frames labelled NAME-F1 .. NAME-Fn with prose and
the markup a real document carries: FRAME tags with NEXT, PREVIOUS and INDEX,
hotspots (by label and by #number), GRAPHIC and BUTTON tags, PLAY, DISPLAY,
EXECUTE and SET instructions, comments and declarations, references into
other generated documents, and references to files that exist (written under
assets/) and to files that do not. NAME.html has the same frames as anchors
and the same links, so that other link checkers can be run on the same work.
NAME.meta.json records what was generated, so that a later document can refer
into this one.

The markup stays inside what the verifier's scanner reads without a warning:
every value is quoted and at most 240 characters, no tag has more than 15
attributes, labels are unique and the prose holds no markup opener.

The same options give the same bytes.

  gen_corpus.py --seed 1 --size-mb 64 --frames 31999 --out out/bench --name main \\
                --refs-into other1 other2 --cross-refs 5000
"""

import argparse
import json
import os
import random
import sys

MAX_FRAMES = 31999
MIB = 1 << 20

WORDS = (
    "the a of to and in is it that for on with as was by this be are from at or an "
    "frame document reader screen picture sound program hypertext index label page "
    "chapter section figure table button hotspot link reference note glossary topic "
    "author viewer display text help contents overview introduction summary example "
    "system manual guide step detail option setting value field record list entry "
    "shows opens follows explains describes returns selects presses reads writes "
    "first next previous last main other each every some many new old small large "
    "quickly carefully always never often sometimes here there below above again"
).split()

ASSETS = {
    "style.sty": b"; style sheet\n",
    "tool.exe": b"MZ stand-in\n",
}
for i in range(1, 9):
    ASSETS[f"pic{i}.bmp"] = b"BM stand-in\n"
for i in range(1, 5):
    ASSETS[f"btn{i}.bmp"] = b"BM stand-in\n"
    ASSETS[f"snd{i}.wav"] = b"RIFF stand-in\n"
for i in range(1, 3):
    ASSETS[f"bg{i}.bmp"] = b"BM stand-in\n"


def label_of(doc, k):
    return f"{doc}-F{k}"


class Generator:
    """Builds one document and its twin from one seeded random stream."""

    def __init__(self, args, others):
        self.rng = random.Random(f"{args.seed}:{args.name}")
        self.name = args.name
        self.frames = args.frames
        self.target = args.bytes
        self.others = others  # [(name, frames)]
        self.paragraphs = self._paragraphs(400)
        self.cross_frames = self._cross_plan(args.cross_refs)
        self.cross_here = 0

    # ---- pieces of text ----

    def _paragraphs(self, n):
        rng = self.rng
        out = []
        for _ in range(n):
            words = [rng.choice(WORDS) for _ in range(rng.randint(20, 110))]
            words[0] = words[0].capitalize()
            text = " ".join(words)
            # Break long paragraphs into lines as an editor would.
            lines, line = [], []
            for w in text.split(" "):
                line.append(w)
                if sum(len(x) + 1 for x in line) > 72:
                    lines.append(" ".join(line))
                    line = []
            if line:
                lines.append(" ".join(line))
            out.append("\n".join(lines) + ".")
        return out

    def _cross_plan(self, n):
        """How many references into other documents each frame carries."""
        plan = {}
        if not self.others or n <= 0:
            return plan
        for _ in range(n):
            k = self.rng.randint(1, self.frames)
            plan[k] = plan.get(k, 0) + 1
        return plan

    def own_label(self, found=True):
        rng = self.rng
        if found:
            return label_of(self.name, rng.randint(1, self.frames))
        return f"{self.name}-missing-{rng.randint(1, 99999)}"

    def spelled(self, label):
        """A reference may spell a label in any case."""
        r = self.rng.random()
        if r < 0.1:
            return label.lower()
        if r < 0.2:
            return label.upper()
        return label

    def asset(self, kind, found=True):
        rng = self.rng
        if not found:
            return f"assets/missing-{kind}{rng.randint(1, 999)}.bmp"
        if kind == "pic":
            return f"assets/pic{rng.randint(1, 8)}.bmp"
        if kind == "btn":
            return f"assets/btn{rng.randint(1, 4)}.bmp"
        if kind == "snd":
            return f"assets/snd{rng.randint(1, 4)}.wav"
        return f"assets/bg{rng.randint(1, 2)}.bmp"

    def cross_reference(self):
        """(IDE value, HTML href) of a frame in another document."""
        rng = self.rng
        if rng.random() < 0.01:
            return "!assets/no-such-doc.ide!X", "assets/no-such-doc.html#X"
        other, frames = rng.choice(self.others)
        if rng.random() < 0.05:
            label = f"{other}-missing-{rng.randint(1, 99999)}"
        else:
            label = label_of(other, rng.randint(1, frames))
        if rng.random() < 0.2:
            n = rng.randint(1, frames)
            return f"!{other}.ide!#{n}", f"{other}.html#{label_of(other, n)}"
        return f"!{other}.ide!{self.spelled(label)}", f"{other}.html#{label}"

    def number_reference(self):
        n = self.rng.randint(1, self.frames + self.frames // 20 + 1)
        return f"#{n}", f"#{label_of(self.name, n)}"

    # ---- elements: each gives (IDE text, HTML text) ----

    def prose(self, o):
        text = self.rng.choice(self.paragraphs)
        return f"{o}P>{text}{o}/P>\n", f"<p>{text}</p>\n"

    def hotspot(self, o):
        rng = self.rng
        r = rng.random()
        if r < 0.25:
            ref, href = self.number_reference()
        elif r < 0.3:
            return (f"{o}HOTSPOT>{o}ACTION TYPE=\"sound\">listen{o}/HOTSPOT>\n",
                    "<button>listen</button>\n")
        else:
            label = self.own_label(found=rng.random() < 0.93)
            ref, href = self.spelled(label), f"#{label}"
        return f"{o}HOTSPOT>{ref}{o}/HOTSPOT>\n", f"<a href=\"{href}\">{ref}</a>\n"

    def graphic(self, o):
        rng = self.rng
        src = self.asset("pic", found=rng.random() < 0.9)
        x, y = rng.randint(0, 600), rng.randint(0, 400)
        return (f"{o}GRAPHIC BOARDNO=\"{src}\" X=\"{x}\" Y=\"{y}\">\n",
                f"<img src=\"{src}\" alt=\"\">\n")

    def button(self, o):
        rng = self.rng
        bitfile = self.asset("btn", found=rng.random() < 0.95)
        if rng.random() < 0.2:
            link, href = self.number_reference()
        else:
            label = self.own_label(found=rng.random() < 0.95)
            link, href = self.spelled(label), f"#{label}"
        kind = rng.choice(("FRAME", "NEXT", "INDEX", "HELP"))
        pos = rng.randint(1, 5)
        return (f"{o}BUTTON TYPE=\"{kind}\" POS=\"{pos}\" LINK=\"{link}\" BITFILE=\"{bitfile}\">\n",
                f"<a href=\"{href}\"><img src=\"{bitfile}\" alt=\"{kind}\"></a>\n")

    def play(self, o):
        src = self.asset("snd", found=self.rng.random() < 0.9)
        if not src.endswith(".wav"):
            src = src[:-4] + ".wav"
        return f"{o}?PLAY SOUND=\"{src}\">\n", f"<a href=\"{src}\">sound</a>\n"

    def display(self, o):
        rng = self.rng
        if rng.random() < 0.5:
            src = self.asset("pic", found=rng.random() < 0.9)
            return f"{o}?DISPLAY PICTURE=\"{src}\">\n", f"<img src=\"{src}\" alt=\"\">\n"
        label = self.own_label(found=rng.random() < 0.95)
        ref, href = self.spelled(label), f"#{label}"
        return f"{o}?DISPLAY TEXT=\"{ref}\">\n", f"<a href=\"{href}\">text</a>\n"

    def cross(self, o):
        """A BUTTON or a DISPLAY instruction that refers into another document."""
        ref, href = self.cross_reference()
        if self.rng.random() < 0.6:
            bitfile = self.asset("btn")
            return (f"{o}BUTTON TYPE=\"FRAME\" LINK=\"{ref}\" BITFILE=\"{bitfile}\">\n",
                    f"<a href=\"{href}\"><img src=\"{bitfile}\" alt=\"FRAME\"></a>\n")
        return f"{o}?DISPLAY TEXT=\"{ref}\">\n", f"<a href=\"{href}\">text</a>\n"

    def execute(self, o):
        if self.rng.random() < 0.85:
            return (f"{o}?EXECUTE PROGRAM=\"assets/tool /quiet\">\n",
                    "<a href=\"assets/tool.exe\">run</a>\n")
        return (f"{o}?EXECUTE PROGRAM=\"assets/absent -x\">\n",
                "<a href=\"assets/absent.exe\">run</a>\n")

    def comment(self, o):
        words = " ".join(self.rng.choice(WORDS) for _ in range(self.rng.randint(3, 12)))
        return f"{o}!-- {words} -->\n", f"<!-- {words} -->\n"

    def declaration(self, o):
        n = self.rng.randint(1, 999)
        return f"{o}!ENTITY e{n} \"entity {n}\">\n", ""

    def set_same(self, o):
        return f"{o}?SET MARKUPST=\"{o}\">\n", ""

    CHOICES = (
        (prose, 52), (hotspot, 14), (graphic, 6), (button, 7), (play, 3), (display, 6),
        (execute, 2), (comment, 6), (declaration, 1), (set_same, 1),
    )

    # ---- documents ----

    def frame_tag(self, k):
        rng = self.rng
        attrs = [f"LABEL=\"{label_of(self.name, k)}\""]
        html_nav = []
        nxt = label_of(self.name, k + 1) if k < self.frames else label_of(self.name, 1)
        prv = label_of(self.name, k - 1) if k > 1 else label_of(self.name, self.frames)
        if self.cross_here > 0 and rng.random() < 0.5:
            nxt_ide, nxt_href = self.cross_reference()
            self.cross_here -= 1
        else:
            nxt_ide, nxt_href = nxt, f"#{nxt}"
        attrs.append(f"NEXT=\"{nxt_ide}\"")
        attrs.append(f"PREVIOUS=\"{prv}\"")
        attrs.append("INDEX=\"#1\"")
        html_nav.append(f"<a href=\"{nxt_href}\">next</a>")
        html_nav.append(f"<a href=\"#{prv}\">previous</a>")
        html_nav.append(f"<a href=\"#{label_of(self.name, 1)}\">index</a>")
        if rng.random() < 0.1:
            image = self.asset("bg", found=rng.random() < 0.9)
            attrs.append(f"IMAGE=\"{image}\"")
            html_nav.append(f"<img src=\"{image}\" alt=\"\">")
        label = label_of(self.name, k)
        ide = f"<FRAME {' '.join(attrs)}>\n"
        html = f"<section id=\"{label}\">\n<h2>{label}</h2>\n<nav>{' '.join(html_nav)}</nav>\n"
        return ide, html

    def write(self, ide_out, html_out):
        rng = self.rng
        header = (
            "<!DOCTYPE FILE SYSTEM \"ide.dtd\">\n"
            f"<!-- generated by gen_corpus.py for {self.name} -->\n"
            f"<FILE TITLE=\"{self.name}\" STYLE=\"assets/style.sty\" "
            f"HELP=\"{label_of(self.name, 1)}\" INDEX=\"#1\">\n"
            "<BUTTON POS=\"1\" LINK=\"#1\" BITFILE=\"assets/btn1.bmp\">\n"
        )
        ide_out.write(header)
        html_out.write(
            "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
            f"<title>{self.name}</title></head>\n<body>\n"
            f"<a href=\"#{label_of(self.name, 1)}\"><img src=\"assets/btn1.bmp\" alt=\"\"></a>\n")
        written = len(header)
        choices = [c for c, _ in self.CHOICES]
        weights = [w for _, w in self.CHOICES]
        for k in range(1, self.frames + 1):
            self.cross_here = self.cross_frames.get(k, 0)
            budget = (self.target - written) // (self.frames - k + 1)
            ide, html = self.frame_tag(k)
            ide_parts, html_parts = [ide], [html]
            size = len(ide)
            o = "<"
            switch = rng.random() < 0.02
            while size < budget or self.cross_here > 0:
                if self.cross_here > 0:
                    self.cross_here -= 1
                    piece, twin = self.cross(o)
                else:
                    make = rng.choices(choices, weights)[0]
                    piece, twin = make(self, o)
                ide_parts.append(piece)
                html_parts.append(twin)
                size += len(piece)
                if switch and o == "<" and size > budget // 2:
                    # The rest of this frame is read with another opener.
                    ide_parts.append("<?SET MARKUPST=\"[\">\n")
                    o = "["
            ide_parts.append(f"{o}/FRAME>\n")
            html_parts.append("</section>\n")
            chunk = "".join(ide_parts)
            ide_out.write(chunk)
            html_out.write("".join(html_parts))
            written += len(chunk)
        ide_out.write("</FILE>\n")
        html_out.write("</body></html>\n")
        return written + len("</FILE>\n")


def other_documents(out, names, default_frames):
    others = []
    for name in names:
        meta = os.path.join(out, f"{name}.meta.json")
        frames = default_frames
        if os.path.exists(meta):
            with open(meta, encoding="utf-8") as f:
                frames = json.load(f)["frames"]
        else:
            print(f"gen_corpus: {meta} not found; assuming {frames} frames in {name}",
                  file=sys.stderr)
        others.append((name, frames))
    return others


def write_assets(out):
    folder = os.path.join(out, "assets")
    os.makedirs(folder, exist_ok=True)
    for name, data in ASSETS.items():
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            with open(path, "wb") as f:
                f.write(data)


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--size-mb", type=float, default=1.0, help="size of the IDE text (1 to 256)")
    p.add_argument("--frames", type=int, default=0,
                   help=f"frames (default: one per 2 KB, at most {MAX_FRAMES})")
    p.add_argument("--scale", type=float, default=1.0,
                   help="multiplies the size and the frames (the frames stay within the limit)")
    p.add_argument("--out", default="out/bench")
    p.add_argument("--name", default="doc", help="base name: NAME.ide, NAME.html, NAME.meta.json")
    p.add_argument("--refs-into", nargs="*", default=[], metavar="OTHER",
                   help="generated documents (base names, in --out) to refer into")
    p.add_argument("--cross-refs", type=int, default=-1,
                   help="references into the other documents (default: one per 8 frames)")
    args = p.parse_args(argv)

    if not 0 < args.size_mb * args.scale <= 1024:
        p.error("--size-mb times --scale must lie between 0 and 1024")
    if any(c in args.name for c in "/\\!\" "):
        p.error("--name must be a plain base name")
    args.bytes = int(args.size_mb * args.scale * MIB)
    frames = args.frames if args.frames > 0 else max(1, args.bytes // 2048)
    if args.frames > 0:
        frames = int(frames * args.scale)
    args.frames = max(1, min(MAX_FRAMES, frames))
    if args.cross_refs < 0:
        args.cross_refs = args.frames // 8 if args.refs_into else 0

    os.makedirs(args.out, exist_ok=True)
    write_assets(args.out)
    others = other_documents(args.out, args.refs_into, args.frames)
    gen = Generator(args, others)
    ide_path = os.path.join(args.out, f"{args.name}.ide")
    html_path = os.path.join(args.out, f"{args.name}.html")
    # A stale index of an earlier document of this name must not be trusted.
    for stale in (f"{args.name}.FRM", f"{args.name}.frm"):
        try:
            os.remove(os.path.join(args.out, stale))
        except FileNotFoundError:
            pass
    buffering = 1 << 20
    with open(ide_path, "w", encoding="ascii", newline="\n", buffering=buffering) as ide, \
         open(html_path, "w", encoding="ascii", newline="\n", buffering=buffering) as html:
        size = gen.write(ide, html)
    meta = {"name": args.name, "frames": args.frames, "bytes": size, "seed": args.seed,
            "label": f"{args.name}-F<n>", "refs_into": args.refs_into,
            "cross_refs": args.cross_refs}
    with open(os.path.join(args.out, f"{args.name}.meta.json"), "w", encoding="utf-8") as f:
        json.dump(meta, f, indent=1)
        f.write("\n")
    print(f"{ide_path}: {size} bytes, {args.frames} frames")
    return 0


if __name__ == "__main__":
    sys.exit(main())
