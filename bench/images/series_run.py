#!/usr/bin/python3
"""Runs talvikon in an 80x25 pseudo-terminal with diskette images as its
arguments, answers the prompts (drive A, display mode MODE, explode on,
listing OUT), inserts every image in turn and declines another after the
last. Prints the program's "Analysis ran for" seconds and the image count."""
import fcntl
import os
import pty
import re
import select
import struct
import sys
import termios
import time

binary, mode, listing, images = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8", ESCDELAY="25",
           TALVIKON_DRIVES="C=" + os.path.dirname(listing))
pid, fd = pty.fork()
if pid == 0:
    os.chdir(os.path.dirname(listing))
    os.execve(binary, [binary] + images, env)
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
seen = b""


def wait_for(text, timeout=600):
    global seen
    end = time.time() + timeout
    while text not in seen:
        if time.time() > end:
            sys.exit(f"timed out waiting for {text!r}")
        r, _, _ = select.select([fd], [], [], 1)
        if r:
            try:
                seen = seen[-8192:] + os.read(fd, 65536)
            except OSError:
                sys.exit(f"program ended early: {seen[-300:]!r}")
    upto = seen.index(text) + len(text)
    before, seen = seen[:upto], seen[upto:]
    return before


def send(keys):
    os.write(fd, keys)


wait_for(b"Analyse which drive")
time.sleep(0.1)
send(b"A\r")
wait_for(b"Display")
time.sleep(0.1)
send(b"\x7f" + mode.encode() + b"\r")
wait_for(b"Explode")
send(b"\r")
wait_for(b"Machine")
send(b"BENCH\r")
wait_for(b"Output file")
time.sleep(0.1)
send(b"\x1b")
time.sleep(0.1)
send(os.path.basename(listing).encode() + b"\r")
for n in range(1, len(images) + 1):
    wait_for(f"Place diskette #{n} in".encode())
    send(b" ")
    wait_for(b"Analyse another diskette")
    send(b"y" if n < len(images) else b"n")
found = re.search(rb"Analysis ran for (\d+\.\d\d) seconds", wait_for(b"End of run"))
print(found.group(1).decode() if found else "?", len(images))
send(b"n")
while True:
    try:
        if not os.read(fd, 65536):
            break
    except OSError:
        break
os.waitpid(pid, 0)
