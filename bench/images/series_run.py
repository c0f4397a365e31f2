#!/usr/bin/python3
"""Runs talvikon in an 80x25 pseudo-terminal with diskette images as its
arguments, answers the prompts (drive A, display mode MODE, explode on,
listing OUT), inserts every image in turn and declines another after the
last. Prints the program's "Analysis ran for" seconds and the image count."""
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pty_session import Session  # noqa: E402

binary, mode, listing, images = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8", ESCDELAY="25",
           TALVIKON_DRIVES="C=" + os.path.dirname(listing))
run = Session([binary] + images, env, os.path.dirname(listing))
run.wait_for(b"Analyse which drive", 600)
time.sleep(0.1)
run.send(b"A\r")
run.wait_for(b"Display", 600)
time.sleep(0.1)
run.send(b"\x7f" + mode.encode() + b"\r")
run.wait_for(b"Explode", 600)
run.send(b"\r")
run.wait_for(b"Machine", 600)
run.send(b"BENCH\r")
run.wait_for(b"Output file", 600)
time.sleep(0.1)
run.send(b"\x1b")
time.sleep(0.1)
run.send(os.path.basename(listing).encode() + b"\r")
for n in range(1, len(images) + 1):
    run.wait_for(f"Place diskette #{n} in".encode(), 600)
    run.send(b" ")
    run.wait_for(b"Analyse another diskette", 600)
    run.send(b"y" if n < len(images) else b"n")
found = re.search(rb"Analysis ran for (\d+\.\d\d) seconds", run.wait_for(b"End of run", 600))
print(found.group(1).decode() if found else "?", len(images))
run.send(b"n")
run.finish()
