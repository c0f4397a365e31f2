#!/usr/bin/python3
"""Usage: peak_memory.py NAME OUT COMMAND...
Runs COMMAND and samples, every few milliseconds, the processes named NAME
among its descendants: the program, and the container reader processes it
starts (NAME-reader, or NAME itself in a build that forks them). Appends "PROGRAM_KB READER_KB TOGETHER_KB" to OUT: the program's peak
resident set (VmHWM), the largest peak of one reader (0 for none), and the
largest sum of their proportional sets (Pss, which counts the pages they
share once) seen in one sample. Exits with the command's status."""
import os
import subprocess
import sys
import time

name, out = sys.argv[1], sys.argv[2]
child = subprocess.Popen(sys.argv[3:])
tree = {child.pid}  # the command and its descendants seen so far
peaks = {}  # pid -> [kB, is a reader (its parent is also NAME)]
together = 0


def stat_of(pid):
    with open(f"/proc/{pid}/stat") as f:
        text = f.read()
    comm = text[text.index("(") + 1:text.rindex(")")]
    ppid = int(text[text.rindex(")") + 2:].split()[1])
    return comm, ppid


def sample():
    global together
    total = 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        pid = int(entry)
        try:
            comm, ppid = stat_of(pid)
            if ppid not in tree and pid not in tree:
                continue
            tree.add(pid)
            if comm not in (name, name + "-reader"):
                continue
            with open(f"/proc/{pid}/status") as f:
                kb = next(int(l.split()[1]) for l in f if l.startswith("VmHWM:"))
            reader = comm != name or ppid in peaks
            old = peaks.setdefault(pid, [0, reader])
            old[0] = max(old[0], kb)
            with open(f"/proc/{pid}/smaps_rollup") as f:
                total += next(int(l.split()[1]) for l in f if l.startswith("Pss:"))
        except (OSError, ValueError, StopIteration):
            pass
    together = max(together, total)


while child.poll() is None:
    sample()
    time.sleep(0.002)
program_kb = max((kb for kb, reader in peaks.values() if not reader), default=0)
reader_kb = max((kb for kb, reader in peaks.values() if reader), default=0)
with open(out, "a") as f:
    f.write(f"{program_kb} {reader_kb} {together}\n")
sys.exit(child.returncode)
