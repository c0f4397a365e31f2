#!/usr/bin/python3
"""Runs talvikon in a pseudo-terminal of 80x25 on one drive and answers the
five prompts: display mode MODE, explode archives, listing OUT. Waits for the
end of the run, prints the analysis time the program reports, answers N.
With BENCH_TIMES set, appends to that file the seconds from the start to the
first prompt (the drive map: opening images and containers) and from the
last answer to the end of the run (the audit), as this driver measures them."""
import fcntl
import os
import pty
import select
import struct
import sys
import termios
import time

binary, drive_dir, mode, listing, timing = sys.argv[1:6]
env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8", ESCDELAY="25",
           TALVIKON_DRIVES=f"C={drive_dir}")
env.pop("LINES", None)
env.pop("COLUMNS", None)
pid, fd = pty.fork()
if pid == 0:
    os.chdir(os.path.dirname(listing))
    os.execve("/usr/bin/time", ["/usr/bin/time", "-v", "-o", timing, binary], env)
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
seen = b""


def wait_for(text, timeout=3600):
    global seen
    end = time.time() + timeout
    while text not in seen:
        if time.time() > end:
            sys.exit(f"timed out waiting for {text!r}")
        r, _, _ = select.select([fd], [], [], 1)
        if r:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                sys.exit("program ended early")
            seen = seen[-4096:] + chunk


def send(keys):
    os.write(fd, keys)
    time.sleep(0.05)


started = time.monotonic()
wait_for(b"Analyse which drive")
prompted = time.monotonic()
send(b"\r")
wait_for(b"Display")
send(b"\x7f" + mode.encode() + b"\r")
wait_for(b"Explode")
send(b"\r")
wait_for(b"Machine")
send(b"BENCH\r")
wait_for(b"Output file")
send(b"\x1b")
time.sleep(0.1)
os.write(fd, os.path.basename(listing).encode() + b"\r")
answered = time.monotonic()
wait_for(b"End of run")
ended = time.monotonic()
if os.environ.get("BENCH_TIMES"):
    with open(os.environ["BENCH_TIMES"], "a") as f:
        f.write(f"{prompted - started:.4f} {ended - answered:.4f}\n")
import re
found = re.search(rb"Analysis ran for (\d+\.\d\d) seconds", seen)
print(found.group(1).decode() if found else "?")
send(b"n")
while True:
    try:
        if not os.read(fd, 65536):
            break
    except OSError:
        break
_, status = os.waitpid(pid, 0)
sys.exit(0 if os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0 else 1)
