#!/usr/bin/env python3
"""Writes a documentation set for the benchmarks: many IDE documents that
refer to each other, each with its HTML twin, and one domain list that
holds them all.

The set is what real documentation looks like: COUNT documents of MIN-KB
to MAX-KB (sizes drawn evenly), one of them the hub (hub.ide) that every
document refers into, and every document referring into the hub and into
OTHERS more of the set, chosen at random. All of them share the pictures,
buttons and sounds under assets/. Each document carries the markup mix of
gen_corpus.py (it is made by the same generator), with about one reference
into another document per eight frames.

  set.lst    the domain list: hub.ide first, then d0001.ide ... in order
  set.json   what was generated (the options and each document's frames)
  NAME.ide, NAME.html

The same options give the same bytes, however many processes write them.

  gen_set.py --seed 1 --count 2000 --out out/bench/set
"""

import argparse
import json
import multiprocessing
import os
import random
import sys
import types

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_corpus  # noqa: E402

HUB = "hub"


def names(count):
    return [HUB] + ["d%04d" % i for i in range(1, count)]


def plan(args):
    """(name, bytes, frames, others) of every document, in list order."""
    all_names = names(args.count)
    docs = []
    for name in all_names:
        # Seeded by name alone: a document has the same size in a set of
        # 250 as in one of 2,000, so the two compare per document.
        size = random.Random("%d:size:%s" % (args.seed, name)).randint(
            args.min_kb * 1024, args.max_kb * 1024)
        docs.append([name, size, max(1, size // 2048)])
    frames = {name: n for name, _, n in docs}
    out = []
    for name, size, n in docs:
        rng = random.Random("%d:others:%d:%s" % (args.seed, args.count, name))
        pool = [other for other in all_names if other not in (name, HUB)]
        chosen = rng.sample(pool, min(args.others, len(pool)))
        others = ([] if name == HUB else [HUB]) + chosen
        out.append((name, size, n, [(o, frames[o]) for o in others]))
    return out


def write_one(job):
    out, seed, (name, size, frames, others) = job
    args = types.SimpleNamespace(seed=seed, name=name, frames=frames, bytes=size,
                                 cross_refs=max(1, frames // 8))
    gen = gen_corpus.Generator(args, others)
    for stale in (name + ".FRM", name + ".frm"):
        try:
            os.remove(os.path.join(out, stale))
        except FileNotFoundError:
            pass
    buffering = 1 << 18
    with open(os.path.join(out, name + ".ide"), "w", encoding="ascii", newline="\n",
              buffering=buffering) as ide, \
         open(os.path.join(out, name + ".html"), "w", encoding="ascii", newline="\n",
              buffering=buffering) as html:
        return gen.write(ide, html)


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--count", type=int, default=2000, help="documents, the hub included")
    p.add_argument("--min-kb", type=int, default=50)
    p.add_argument("--max-kb", type=int, default=200)
    p.add_argument("--others", type=int, default=9,
                   help="documents besides the hub that each one refers into")
    p.add_argument("--out", default="out/bench/set")
    p.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1),
                   help="processes that write documents (the bytes do not depend on it)")
    args = p.parse_args(argv)
    if not 1 <= args.count <= 9999:
        p.error("--count must lie between 1 and 9999")
    if not 1 <= args.min_kb <= args.max_kb:
        p.error("--min-kb must lie between 1 and --max-kb")

    os.makedirs(args.out, exist_ok=True)
    gen_corpus.write_assets(args.out)
    docs = plan(args)
    jobs = [(args.out, args.seed, d) for d in docs]
    if args.jobs > 1:
        with multiprocessing.Pool(args.jobs) as pool:
            sizes = pool.map(write_one, jobs, chunksize=16)
    else:
        sizes = [write_one(job) for job in jobs]
    with open(os.path.join(args.out, "set.lst"), "w", encoding="ascii", newline="\n") as f:
        for name, *_ in docs:
            f.write(name + ".ide\n")
    meta = {"seed": args.seed, "count": args.count, "min_kb": args.min_kb,
            "max_kb": args.max_kb, "others": args.others, "bytes": sum(sizes),
            "documents": {name: {"frames": frames, "bytes": size,
                                 "refs_into": [o for o, _ in others]}
                          for (name, _, frames, others), size in zip(docs, sizes)}}
    with open(os.path.join(args.out, "set.json"), "w", encoding="utf-8") as f:
        json.dump(meta, f, indent=1)
        f.write("\n")
    print("%s: %d documents, %d bytes" % (os.path.join(args.out, "set.lst"), args.count,
                                           sum(sizes)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
