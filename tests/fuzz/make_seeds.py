#!/usr/bin/env python3
"""Seed corpora for the fuzz campaign, one folder per family of damaged files.

    make_seeds.py OUT_DIR [MODEL_DIR ...]

Takes the small problem files of tests/fixtures (its exits/ and scan/
too), of tests/fuzz/seeds (hand-made files with the segments the fixtures
lack: common expressions, suffixes, an imported function) and of every
MODEL_DIR given, such as tests/models, and writes, under OUT_DIR:

  truncate/  each file cut at every line end of its first 60 lines and at
             20 byte offsets
  header/    each file with 1 to 3 bytes of its ten header lines changed
  segments/  each file with 1 to 3 bytes after the header changed
  counts/    each file with one integer (header counts, segment indices and
             lengths) replaced by a value near a boundary
  binary/    the binary files only: 1 to 3 bytes after the header changed,
             or one 4-byte integer of the body replaced by a boundary value

Every folder also holds the files themselves. Output is deterministic.
With TO_BINARY set to the to_binary program of asl_check/, every text file
is also rewritten in ASL's binary format, and those join the binary seeds.
"""

import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "fixtures")
SEEDS = os.path.join(HERE, "seeds")
MAX_SIZE = 20000  # bytes: bigger files slow every execution down

BOUNDARY = [b"0", b"1", b"2", b"-1", b"255", b"65536", b"1000000", b"2147483647",
            b"2147483648", b"-2147483648", b"4000000000"]


def sources(dirs):
    found = []
    for d in dirs:
        for sub in ("", "exits", "scan"):
            folder = os.path.join(d, sub)
            if not os.path.isdir(folder):
                continue
            for name in sorted(os.listdir(folder)):
                path = os.path.join(folder, name)
                if name.endswith(".nl") and os.path.isfile(path) and os.path.getsize(path) <= MAX_SIZE:
                    found.append(path)
    return found


def header_end(data):
    pos = 0
    for _ in range(10):
        nl = data.find(b"\n", pos)
        if nl < 0:
            return len(data)
        pos = nl + 1
    return pos


def flip(data, begin, end, rng):
    if begin >= end:
        return data
    b = bytearray(data)
    for _ in range(rng.randint(1, 3)):
        i = rng.randrange(begin, end)
        b[i] = rng.choice([rng.randrange(256), ord(rng.choice("0123456789 -\nxgbCOJGrkvno"))])
    return bytes(b)


def numbers(data):
    spans, i = [], 0
    while i < len(data):
        if 48 <= data[i] <= 57:
            j = i
            while j < len(data) and 48 <= data[j] <= 57:
                j += 1
            spans.append((i, j))
            i = j
        else:
            i += 1
    return spans


def binary_int(data, begin, rng):
    if len(data) < begin + 4:
        return data
    at = rng.randrange(begin, len(data) - 3)
    value = int(rng.choice(BOUNDARY)) & 0xFFFFFFFF
    return data[:at] + value.to_bytes(4, "little") + data[at + 4:]


def variants(data, rng):
    out = {"truncate": [], "header": [], "segments": [], "counts": [], "binary": []}
    ends = [i + 1 for i, c in enumerate(data) if c == 10][:60]
    out["truncate"] += [data[:e] for e in ends]
    out["truncate"] += [data[:rng.randrange(len(data))] for _ in range(20)] if data else []
    h = header_end(data)
    out["header"] += [flip(data, 0, h, rng) for _ in range(40)]
    out["segments"] += [flip(data, h, len(data), rng) for _ in range(40)]
    spans = numbers(data)
    for _ in range(60 if spans else 0):
        a, b = rng.choice(spans)
        out["counts"].append(data[:a] + rng.choice(BOUNDARY) + data[b:])
    if data[:1] == b"b":
        out["binary"] += [flip(data, h, len(data), rng) for _ in range(40)]
        out["binary"] += [binary_int(data, h, rng) for _ in range(60)]
    return out


def binary_versions(files):
    """ASL's own binary rewrite of each text file that its writer can take."""
    tool = os.environ.get("TO_BINARY")
    out = []
    if not tool:
        return out
    folder = tempfile.mkdtemp(prefix="seeds-b-")
    for path in files:
        with open(path, "rb") as f:
            if f.read(1) != b"g":
                continue
        stem = os.path.splitext(os.path.basename(path))[0]
        target = os.path.join(folder, stem + "-b")
        if subprocess.run([tool, path, target], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0:
            with open(target + ".nl", "rb") as f:
                out.append((stem + "-b", f.read()))
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    os.rmdir(folder)
    return out


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 64
    out_dir = argv[1]
    files = sources([FIXTURES, SEEDS] + argv[2:])
    rng = random.Random(20240601)
    written = {}
    inputs = []
    for path in files:
        with open(path, "rb") as f:
            inputs.append((os.path.splitext(os.path.basename(path))[0], f.read()))
    inputs += binary_versions(files)
    for stem, data in inputs:
        groups = variants(data, rng)
        for family, items in groups.items():
            if family == "binary" and data[:1] != b"b":
                continue
            folder = os.path.join(out_dir, family)
            os.makedirs(folder, exist_ok=True)
            for k, item in enumerate([data] + items):
                with open(os.path.join(folder, "%s-%03d" % (stem, k)), "wb") as f:
                    f.write(item)
                written[family] = written.get(family, 0) + 1
    for family in sorted(written):
        print("%s: %d seeds" % (family, written[family]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
