#!/usr/bin/python3
"""Builds a realistic tree for the walk benchmark: FILES files in FILES/10
directories, a few per cent program files, wide and deep parts, long names."""
import os
import sys

root, files = sys.argv[1], int(sys.argv[2])
dirs = max(files // 10, 1)
os.makedirs(root, exist_ok=True)
extensions = ["txt", "dat", "h", "c", "html", "png", "log", "cfg", "md", "json"]
made_dirs = []
# Wide part: top-level folders of 100 subfolders each; deep part: one chain.
deep = min(60, dirs // 10)
for d in range(dirs - deep):
    top = d // 100
    path = os.path.join(root, f"group{top:03d}", f"Folder with a long name {d:05d}")
    made_dirs.append(path)
chain = os.path.join(root, "deep")
for d in range(deep):
    chain = os.path.join(chain, f"level{d:02d}")
    made_dirs.append(chain)
for path in made_dirs:
    os.makedirs(path, exist_ok=True)
n = 0
for i in range(files):
    path = made_dirs[i % len(made_dirs)]
    if i % 33 == 0:
        name = f"TOOL{i:06d}.EXE"
    elif i % 50 == 1:
        name = f"run{i:06d}.com"
    else:
        name = f"document number {i:07d}.{extensions[i % len(extensions)]}"
    with open(os.path.join(path, name), "wb") as f:
        f.write(b"x" * (i % 200))
    n += 1
print(f"{n} files in {len(made_dirs)} directories under {root}")
