#!/usr/bin/env python3
"""Checks the layout of src/ against the rooms the build declares.

Usage: check_layers.py SRC ROOMS [--limits ROOM...]

ROOMS is the build's rooms.txt: one line per room, "room: used rooms". A room
is a folder of SRC (platform/posix and platform/sim are rooms of their own;
main.cpp is the room "main"). Fails, naming each offence, when:
- a file includes a header of a room its room does not use (the platform's
  interface, SRC/platform, may be included from every room);
- the rooms use each other in a circle, or headers include each other in one;
- in the rooms given after --limits, a file has more than 400 lines or a
  folder more than 20 source files.
"""
import os
import re
import sys

MAX_LINES = 400
MAX_FILES = 20
SOURCE = (".cpp", ".h", ".hpp", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
INTERFACE = "platform"  # the platform seam: its headers serve every room


def room_of(relative):
    parts = relative.split("/")
    if len(parts) == 1:
        return os.path.splitext(parts[0])[0]
    if parts[0] == "platform" and len(parts) > 2:
        return "platform/" + parts[1]
    return parts[0]


def read_rooms(path):
    uses = {}
    with open(path) as f:
        for line in f:
            if ":" in line:
                room, used = line.split(":", 1)
                uses[room.strip()] = set(used.split())
    return uses


def circle(graph):
    """A circle in graph (node -> set of nodes) as a list, or None."""
    state = {}

    def visit(node, path):
        state[node] = "open"
        path.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                return path[path.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt, path)
                if found:
                    return found
        path.pop()
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node, [])
            if found:
                return found
    return None


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    src, rooms_file = argv[1], argv[2]
    limited = set(argv[argv.index("--limits") + 1:]) if "--limits" in argv else set()
    uses = read_rooms(rooms_file)
    faults = []
    headers = {}  # header -> headers it includes
    files_in = {}
    for top, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith(SOURCE):
                continue
            path = os.path.join(top, name)
            relative = os.path.relpath(path, src)
            room = room_of(relative)
            files_in.setdefault(os.path.dirname(relative) or ".", []).append(relative)
            if room not in uses:
                faults.append(f"{relative}: room {room} is not one the build declares")
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                lines = f.readlines()
            if room in limited and len(lines) > MAX_LINES:
                faults.append(f"{relative}: {len(lines)} lines, more than {MAX_LINES}")
            included = set()
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match or not os.path.exists(os.path.join(src, match.group(1))):
                    continue  # a header beside the file, or a library's
                target = match.group(1)
                included.add(target)
                to = room_of(target)
                if to != room and to != INTERFACE and to not in uses[room]:
                    faults.append(f"{relative}:{number}: includes {target}, "
                                  f"but {room} does not use {to}")
            if name.endswith((".h", ".hpp")):
                headers[relative] = included
    for folder, names in sorted(files_in.items()):
        if room_of(names[0]) in limited and len(names) > MAX_FILES:
            faults.append(f"{folder}/: {len(names)} source files, more than {MAX_FILES}")
    for room, used in sorted(uses.items()):
        for u in sorted(used - set(uses)):
            faults.append(f"{rooms_file}: {room} uses {u}, which is no room")
    rooms = {room: {u for u in used if u != room} for room, used in uses.items()}
    found = circle(rooms)
    if found:
        faults.append("the rooms use each other in a circle: " + " -> ".join(found))
    found = circle({h: {i for i in inc if i in headers} for h, inc in headers.items()})
    if found:
        faults.append("headers include each other in a circle: " + " -> ".join(found))
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
