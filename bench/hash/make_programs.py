#!/usr/bin/env python3
"""Makes the --hash benchmark's tree: FILES program files of random bytes in
folders of 100 (sizes spread evenly on a log scale from 1 KB to 600 KB, as
DOS programs are), two other files for each program, and in every tenth
folder a ZIP of 20 stored program members. Writes programs.txt, the program
files' paths one a line (what rhash is given), and hits.txt, "sha1 crc32
size name" of every tenth program (the rows the benchmark's database is given
so that some lookups find their product). Deterministic (a fixed seed).

Usage: make_programs.py DIR FILES"""
import hashlib
import math
import os
import random
import sys
import zipfile
import zlib

out, files = sys.argv[1], int(sys.argv[2])
rng = random.Random(1990)
tree = os.path.join(out, "tree")
programs, hits = [], []
for i in range(files):
    folder = os.path.join(tree, f"D{i // 100:04}")
    if i % 100 == 0:
        os.makedirs(folder, exist_ok=True)
        for j in range(200):
            with open(os.path.join(folder, f"DOC{j:04}.TXT"), "wb") as other:
                other.write(rng.randbytes(rng.randrange(100, 4000)))
        if (i // 100) % 10 == 0:
            with zipfile.ZipFile(os.path.join(folder, "PACK.ZIP"), "w") as pack:
                for m in range(20):
                    pack.writestr(f"M{m:03}.EXE", rng.randbytes(rng.randrange(1000, 50000)))
    size = int(math.exp(rng.uniform(math.log(1024), math.log(600 * 1024))))
    data = rng.randbytes(size)
    name = f"P{i:05}.{('EXE', 'COM', 'EXE', 'BAT')[i % 4]}"
    path = os.path.join(folder, name)
    with open(path, "wb") as program:
        program.write(data)
    programs.append(path)
    if i % 10 == 0:
        hits.append(f"{hashlib.sha1(data).hexdigest().upper()} {zlib.crc32(data):08X} {size} {name}")
with open(os.path.join(out, "programs.txt"), "w") as listed:
    listed.write("".join(p + "\n" for p in programs))
with open(os.path.join(out, "hits.txt"), "w") as listed:
    listed.write("".join(h + "\n" for h in hits))
