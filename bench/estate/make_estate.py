#!/usr/bin/env python3
"""Writes the CSV files of an estate for the talvikon-report benchmark.

make_estate.py DIR MACHINES ROWS [WORKERS]

One file a machine, DIR/mNNNN.csv, of ROWS rows each, in the format of
`talvikon --csv --known` (every column, CR LF rows, formula guard). The
programs come from one pool of 200,000 distinct files, drawn with a skew so
that a few thousand are on nearly every machine and the rest are rare; rows go
directory by directory, as a listing does; one row in ten is an archive
member; a fifth of the programs have a known product
(from 500). The machines' audits are spread over 2026, so some are stale
before any date in it. Deterministic: the same arguments give the same bytes.
"""
import hashlib
import multiprocessing
import os
import random
import sys

POOL = 200_000
PRODUCTS = 500
DIRECTORIES = 3_000
EXTENSIONS = ["EXE", "COM", "BAT", "PIF", "EXE", "EXE", "COM"]
HEADER = ("machine,audited_at,drive,directory,name,extension,size,date,time,attributes,"
          "archive,host_path,crc32,md5,sha1,sha256,product,version,maker,match\r\n")


def program(i):
    """The i-th program of the pool: its CSV fields from name to match, less the
    per-row ones, as a tuple."""
    rnd = random.Random(i)
    name = "P%05X" % i if i % 7 else "-X%04X" % (i % 65536)  # some need the guard
    ext = EXTENSIONS[i % len(EXTENSIONS)]
    size = rnd.randrange(10, 2_000_000)
    date = "%04d-%02d-%02d" % (rnd.randrange(1985, 2000), rnd.randrange(1, 13), rnd.randrange(1, 29))
    time = "%02d:%02d:%02d" % (rnd.randrange(24), rnd.randrange(60), rnd.randrange(30) * 2)
    digest = str(i).encode()
    hashes = ("%08x" % (rnd.getrandbits(32)), hashlib.md5(digest).hexdigest(),
              hashlib.sha1(digest).hexdigest(), hashlib.sha256(digest).hexdigest())
    if i % 5 == 0:
        p = i // 5 % PRODUCTS
        known = ("Product %03d" % p, "%d.%d" % (p % 7 + 1, i % 10), "Maker %02d" % (p % 40), "sha1")
    else:
        known = ("", "", "", "")
    return name, ext, str(size), date, time, hashes, known


def guarded(text):
    return "'" + text if text[:1] in ("=", "+", "-", "@", "\t", "\r") else text


def write_machine(args):
    directory, m, rows = args
    rnd = random.Random(1_000_003 * m)
    machine = "m%04d" % m
    stamp = "2026-%02d-%02dT%02d:%02d:00+01:00" % (m % 12 + 1, m % 28 + 1, m % 24, m % 60)
    lines = [HEADER]
    # A listing goes directory by directory.
    picks = sorted((rnd.randrange(DIRECTORIES), int(POOL * rnd.random() ** 3)) for _ in range(rows))
    for r, (d, i) in enumerate(picks):
        name, ext, size, date, time, hashes, known = program(i)
        dos_dir = "C:\\APPS\\D%04d\\" % d
        host_dir = "/srv/estate/%s/c/apps/d%04d/" % (machine, d)
        if r % 10 == 9:
            archive = dos_dir + "PKG%03d.ZIP" % (d % 1000)
            attributes, host = "????", host_dir + "pkg%03d.zip" % (d % 1000)
            crc, md5, sha1, sha256 = hashes[0], "", "", ""
        else:
            archive, attributes = "", "---a"
            host = host_dir + (name + "." + ext).lower()
            crc, md5, sha1, sha256 = hashes
        lines.append(",".join((machine, stamp, "C:", dos_dir, guarded(name), ext, size, date, time,
                               attributes, archive, guarded(host), crc, md5, sha1, sha256,
                               *known)) + "\r\n")
    path = os.path.join(directory, machine + ".csv")
    with open(path + ".part", "w", encoding="utf-8", newline="") as out:
        out.writelines(lines)
    os.replace(path + ".part", path)


def main():
    directory, machines, rows = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    workers = int(sys.argv[4]) if len(sys.argv) > 4 else 4
    os.makedirs(directory, exist_ok=True)
    jobs = [(directory, m, rows) for m in range(1, machines + 1)
            if not os.path.exists(os.path.join(directory, "m%04d.csv" % m))]
    with multiprocessing.Pool(workers) as pool:
        pool.map(write_machine, jobs, chunksize=4)


if __name__ == "__main__":
    main()
