#!/usr/bin/env python3
"""Makes the lookup benchmark's sources of ROWS file rows: an RDS version 3
database (rds.db, with the indexes the reader needs) and an RDS 2.x folder
(rds2/) holding the same rows, and keys.txt: lines of
"kind sha1 crc32 size name" for the driver, hits taken from the rows and
misses made up. Deterministic (a fixed seed).

Usage: make_sources.py DIR ROWS KEYS"""
import os
import random
import sqlite3
import sys

out, rows, keys = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(1991)
packages, makers = 20000, 800
os.makedirs(f"{out}/rds2", exist_ok=True)
db_path = f"{out}/rds.db"
if os.path.exists(db_path):
    os.remove(db_path)
db = sqlite3.connect(db_path)
db.executescript(
    "CREATE TABLE MFG(manufacturer_id INTEGER PRIMARY KEY, name TEXT);"
    "CREATE TABLE PKG(package_id INTEGER PRIMARY KEY, name TEXT, version TEXT,"
    " operating_system_id INTEGER, manufacturer_id INTEGER, language TEXT,"
    " application_type TEXT);"
    "CREATE TABLE FILE(sha256 TEXT, sha1 TEXT, md5 TEXT, crc32 TEXT, file_name TEXT,"
    " file_size INTEGER, package_id INTEGER);")
db.executemany("INSERT INTO MFG VALUES (?, ?)",
               ((m, f"Maker {m}") for m in range(1, makers + 1)))
db.executemany("INSERT INTO PKG VALUES (?, ?, ?, 1, ?, 'English', 'Application')",
               ((p, f"Product {p}", f"{p % 7}.{p % 10}", 1 + p % makers)
                for p in range(1, packages + 1)))
with open(f"{out}/rds2/NSRLMfg.txt", "w", newline="") as mfg:
    mfg.write('"MfgCode","MfgName"\r\n')
    for m in range(1, makers + 1):
        mfg.write(f'"{m}","Maker {m}"\r\n')
with open(f"{out}/rds2/NSRLProd.txt", "w", newline="") as prod:
    prod.write('"ProductCode","ProductName","ProductVersion","OpSystemCode","MfgCode",'
               '"Language","ApplicationType"\r\n')
    for p in range(1, packages + 1):
        prod.write(f'{p},"Product {p}","{p % 7}.{p % 10}","WIN","{1 + p % makers}",'
                   '"English","Application"\r\n')

hits = []
step = max(1, rows // keys)
with open(f"{out}/rds2/NSRLFile.txt", "w", newline="") as text:
    text.write('"SHA-1","MD5","CRC32","FileName","FileSize","ProductCode","OpSystemCode",'
               '"SpecialCode"\r\n')
    batch = []
    for i in range(rows):
        sha256 = "%064X" % rng.getrandbits(256)
        sha1 = "%040X" % rng.getrandbits(160)
        md5 = "%032X" % rng.getrandbits(128)
        crc = "%08X" % rng.getrandbits(32)
        name = f"F{i:07}.{('EXE', 'COM', 'DLL', 'TXT')[i % 4]}"
        size = rng.randrange(1, 2_000_000)
        package = rng.randrange(1, packages + 1)
        batch.append((sha256, sha1, md5, crc, name, size, package))
        text.write(f'"{sha1}","{md5}","{crc}","{name}",{size},{package},"WIN",""\r\n')
        if i % step == 0 and len(hits) < keys:
            hits.append((sha1.lower(), crc.lower(), size, name))
        if len(batch) == 100000:
            db.executemany("INSERT INTO FILE VALUES (?, ?, ?, ?, ?, ?, ?)", batch)
            batch = []
    db.executemany("INSERT INTO FILE VALUES (?, ?, ?, ?, ?, ?, ?)", batch)
db.executescript("CREATE INDEX FILE_sha1 ON FILE(sha1); CREATE INDEX FILE_crc32 ON FILE(crc32);")
db.commit()
db.close()

rng.shuffle(hits)
with open(f"{out}/keys.txt", "w") as out_keys:
    for sha1, crc, size, name in hits:
        out_keys.write(f"hit {sha1} {crc} {size} {name}\n")
    for i in range(len(hits)):
        out_keys.write("miss %040x %08x %d M%07d.EXE\n"
                       % (rng.getrandbits(160), rng.getrandbits(32), rng.randrange(1, 2_000_000), i))
