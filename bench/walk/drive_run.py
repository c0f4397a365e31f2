#!/usr/bin/python3
"""Runs talvikon in a pseudo-terminal of 80x25 on one drive and answers the
five prompts: display mode MODE, explode archives, listing OUT. Waits for the
end of the run, prints the analysis time the program reports, answers N.
With BENCH_TIMES set, appends to that file the seconds from the start to the
first prompt (the drive map: opening images and containers) and from the
last answer to the end of the run (the audit), as this driver measures them."""
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pty_session import Session  # noqa: E402

binary, drive_dir, mode, listing, timing = sys.argv[1:6]
env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8", ESCDELAY="25",
           TALVIKON_DRIVES=f"C={drive_dir}")
env.pop("LINES", None)
env.pop("COLUMNS", None)
run = Session(["/usr/bin/time", "-v", "-o", timing, binary], env, os.path.dirname(listing))
started = time.monotonic()
pause = 0.05
run.wait_for(b"Analyse which drive", 3600)
prompted = time.monotonic()
run.send(b"\r", pause)
run.wait_for(b"Display", 3600)
run.send(b"\x7f" + mode.encode() + b"\r", pause)
run.wait_for(b"Explode", 3600)
run.send(b"\r", pause)
run.wait_for(b"Machine", 3600)
run.send(b"BENCH\r", pause)
run.wait_for(b"Output file", 3600)
run.send(b"\x1b", pause)
time.sleep(0.1)
run.send(os.path.basename(listing).encode() + b"\r")
answered = time.monotonic()
totals = run.wait_for(b"End of run", 3600)
ended = time.monotonic()
if os.environ.get("BENCH_TIMES"):
    with open(os.environ["BENCH_TIMES"], "a") as f:
        f.write(f"{prompted - started:.4f} {ended - answered:.4f}\n")
found = re.search(rb"Analysis ran for (\d+\.\d\d) seconds", totals)
print(found.group(1).decode() if found else "?")
run.send(b"n", pause)
status = run.finish()
sys.exit(0 if os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0 else 1)
