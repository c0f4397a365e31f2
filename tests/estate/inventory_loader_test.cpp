// The loader on CSV files of every version: the texts as written (quoted line
// ends and commas, UTF-8, the formula guard undone), the machine and date of
// older files, audits loaded once however often they are given, and the
// faults of a malformed file named with their line.
#include "estate/load/inventory_loader.h"

#include <gtest/gtest.h>

#include "estate/page/estate_facts.h"
#include "estate_fixture.h"

namespace {

using estate_test::Inventory;
using estate_test::kFullHeader;
using estate_test::kOldHeader;
using estate_test::kPlainHeader;
using estate_test::Rows;

// The columns stand in the order of kFullHeader, so each row of the answer can be read beside the
// CSV row it came from. Sorting by audit and then seq makes the order fixed: without it SQLite
// could return the rows in another order and the comparisons below would fail by chance.
constexpr char kInventoryRows[] =
    "SELECT machine, audited_at, drive, directory, name, extension, size, date, time, "
    "attributes, archive, host_path, crc32, md5, sha1, sha256, product, version, maker, match "
    "FROM inventory ORDER BY audit, seq";

// The four rows go through one load and are read back through the inventory view, so parsing,
// storing and rejoining the texts are all tested together.
TEST(InventoryLoader, KeepsEveryTextAsWrittenWithTheFormulaGuardUndone) {
  e2e::TempDir dir;
  // The rows differ in what they try: commas inside quotes with every hash filled in; a CR LF
  // inside a quoted directory and host path; UTF-8 with a doubled quote and an archive; and
  // apostrophes before various characters. In the second host path the "'@" comes after a line end
  // but not at the start of the field, so it must stay as it is.
  dir.write("desk.csv",
            std::string(kFullHeader) +
                Rows({"\"Front desk, PC\",2026-12-25T02:15:00+01:00,C:,C:\\UTIL\\,WP,EXE,251904,"
                      "1989-11-08,12:00:00,---a,,/srv/a/util/wp.exe,0badf00d,"
                      "0123456789abcdef0123456789abcdef,0123456789abcdef0123456789abcdef01234567,"
                      "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef,"
                      "WordPerfect,5.1,\"WordPerfect, Corp.\",sha1",
                      "\"Front desk, PC\",2026-12-25T02:15:00+01:00,C:,\"C:\\NEW\r\nLINE\\\",'=CMD,"
                      "'+X,10,1990-01-01,01:00:00,r--a,,\"/srv/a/x\r\nz/'@cmd.exe\",,,,,,,,",
                      "\"Front desk, PC\",2026-12-25T02:15:00+01:00,C:,C:\\\xC3\x84\\,"
                      "\"M\xC3\x9C\"\"X\",COM,20,1990-01-02,23:59:58,????,C:\\\xC3\x84\\T.ZIP,"
                      "/srv/a/\xC3\xA4/t.zip,12345678,,,,,,,",
                      "\"Front desk, PC\",2026-12-25T02:15:00+01:00,C:,C:\\,'-,'x,1,1990-01-03,"
                      "00:00:00,---a,,'\t.exe,,,,,'@Suite,'=1,'Maker,"}));
  Inventory inventory;
  estate::FileLoad load = inventory.Load(dir / "desk.csv");
  // Stops here on a failed load, since the counts and queries below would then only repeat the
  // same failure.
  ASSERT_EQ(load.error, "");
  EXPECT_EQ(load.rows, 4);
  EXPECT_EQ(load.audits, 1);
  // The file has both a machine and an audited_at column, so the loader had nothing to fill in and
  // nothing to tell.
  EXPECT_EQ(load.notes, std::vector<std::string>{});
  // An empty archive comes back as an empty text, while empty hashes and empty product columns
  // come back as NULL; Query writes the two differently. An apostrophe is dropped only before a
  // character that could start a formula: "'=CMD" gives "=CMD", but "'Maker" keeps its own.
  EXPECT_EQ(inventory.Query(kInventoryRows),
            (std::vector<std::string>{
                "Front desk, PC|2026-12-25T02:15:00+01:00|C:|C:\\UTIL\\|WP|EXE|251904|1989-11-08|"
                "12:00:00|---a||/srv/a/util/wp.exe|0badf00d|0123456789abcdef0123456789abcdef|"
                "0123456789abcdef0123456789abcdef01234567|"
                "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef|WordPerfect|"
                "5.1|WordPerfect, Corp.|sha1",
                "Front desk, PC|2026-12-25T02:15:00+01:00|C:|C:\\NEW\r\nLINE\\|=CMD|+X|10|"
                "1990-01-01|01:00:00|r--a||/srv/a/x\r\nz/'@cmd.exe|NULL|NULL|NULL|NULL|NULL|NULL|"
                "NULL|NULL",
                "Front desk, PC|2026-12-25T02:15:00+01:00|C:|C:\\\xC3\x84\\|M\xC3\x9C\"X|COM|20|"
                "1990-01-02|23:59:58|????|C:\\\xC3\x84\\T.ZIP|/srv/a/\xC3\xA4/t.zip|12345678|NULL|"
                "NULL|NULL|NULL|NULL|NULL|NULL",
                // "'-" and "'\t" are guards, "'x" is not.
                "Front desk, PC|2026-12-25T02:15:00+01:00|C:|C:\\|-|'x|1|1990-01-03|00:00:00|"
                "---a||\t.exe|NULL|NULL|NULL|NULL|@Suite|=1|'Maker|NULL"}));
  // 02:15 at +01:00 is 01:15 UTC. The four rows are four different programs on the one drive C:,
  // hence 4, 4 and 1, and dated_by is "csv" because the stamp was read from the file.
  EXPECT_EQ(inventory.Query("SELECT machine, audited_utc, dated_by, files, programs, disks "
                            "FROM audits"),
            std::vector<std::string>{"Front desk, PC|2026-12-25T01:15:00Z|csv|4|4|1"});
}

// One file has neither a machine nor an audited_at column, the other lacks only audited_at, so
// each fallback is seen with and without the other.
TEST(InventoryLoader, NamesOlderFilesByTheirFileAndDatesThemByTheFilesTime) {
  e2e::TempDir dir;
  dir.write("LAB3.CSV",
            std::string(kOldHeader) +
                Rows({"C:,C:\\,COMMAND,COM,47845,1991-04-09,05:00:00,---a,,/pc/command.com",
                      "D:,D:\\UTIL\\,SETUP,EXE,23528,1990-03-15,01:10:00,????,"
                      "D:\\UTIL\\TOOLS.ZIP,/pc/d/util/tools.zip"}));
  // The joined file of audit-many.sh before audited_at: a machine column first.
  dir.write("all.csv", "machine," + std::string(kOldHeader) +
                           Rows({"\"Lab, 1\",C:,C:\\,A,COM,1,1991-04-09,05:00:00,---a,,/1/a.com",
                                 "Lab 2,C:,C:\\,A,COM,1,1991-04-09,05:00:00,---a,,/2/a.com"}));
  // The times are set after both files are written, because writing a file would renew its time,
  // and before the load, which dates the audits by it.
  ASSERT_TRUE(e2e::SetEntryTime(dir / "LAB3.CSV", 2026, 11, 30, 18, 45));
  ASSERT_TRUE(e2e::SetEntryTime(dir / "all.csv", 2026, 12, 1, 7, 5));
  Inventory inventory;
  estate::FileLoad lab3 = inventory.Load(dir / "LAB3.CSV");
  estate::FileLoad all = inventory.Load(dir / "all.csv");
  // The two errors are joined so that one check covers both loads; either message would make the
  // text non-empty.
  ASSERT_EQ(lab3.error + all.error, "");
  // The notes come in a fixed order, machine first and date second. The machine is the file name
  // without its extension, in its own case: LAB3.CSV gives LAB3.
  EXPECT_EQ(lab3.notes, (std::vector<std::string>{
                            "no machine column: the machine is taken from the file name, LAB3",
                            "no audited_at column: the audit is dated by the file's time, "
                            "2026-11-30T18:45:00+00:00"}));
  // Only the date is missing here, so there is a single note, though the file holds two audits.
  EXPECT_EQ(all.notes, std::vector<std::string>{"no audited_at column: the audit is dated by "
                                                "the file's time, 2026-12-01T07:05:00+00:00"});
  // One file can make several audits: all.csv is split by its machine column into "Lab, 1" and
  // "Lab 2", which share the file's time and source. LAB3 has its two files on C: and D:, so it
  // counts two disks.
  EXPECT_EQ(
      inventory.Query("SELECT machine, audited_at, dated_by, files, disks, source "
                      "FROM audits ORDER BY audit"),
      (std::vector<std::string>{"LAB3|2026-11-30T18:45:00+00:00|file|2|2|" + dir / "LAB3.CSV",
                                "Lab, 1|2026-12-01T07:05:00+00:00|file|1|1|" + dir / "all.csv",
                                "Lab 2|2026-12-01T07:05:00+00:00|file|1|1|" + dir / "all.csv"}));
  // The program found inside a ZIP keeps the archive's DOS path in archive, and its host path is
  // that of the ZIP itself.
  EXPECT_EQ(inventory.Query("SELECT machine, directory, name, archive, host_path FROM inventory "
                            "WHERE machine = 'LAB3' ORDER BY seq"),
            (std::vector<std::string>{"LAB3|C:\\|COMMAND||/pc/command.com",
                                      "LAB3|D:\\UTIL\\|SETUP|D:\\UTIL\\TOOLS.ZIP|"
                                      "/pc/d/util/tools.zip"}));
  // The host path in its pieces: above the DOS directory's levels, the
  // levels, the name.
  EXPECT_EQ(inventory.Query("SELECT p.path, d.path, f.host_name FROM files f JOIN host_prefixes p "
                            "USING (host_prefix) JOIN host_dirs d USING (host_dir) "
                            "JOIN audits a USING (audit) WHERE a.machine = 'LAB3' ORDER BY seq"),
            (std::vector<std::string>{"/pc/||command.com", "/pc/d/|util/|tools.zip"}));
}

// Two audits of one machine and one of another; the second run of the same
// night's files, and the joined file made of them, add nothing.
TEST(InventoryLoader, LoadsEachAuditOnceHoweverOftenItIsGiven) {
  e2e::TempDir dir;
  // An audit is known by its machine and its stamp together. a1 and a2 differ only in the stamp
  // and are two audits; a2 and a2b share both and are one audit of two rows.
  std::string a1 = "A,2026-12-01T01:00:00+01:00,C:,C:\\,X,EXE,5,1990-01-01,00:00:00,---a,,/a/x.exe";
  std::string a2 = "A,2026-12-02T01:00:00+01:00,C:,C:\\,X,EXE,5,1990-01-01,00:00:00,---a,,/a/x.exe";
  std::string a2b =
      "A,2026-12-02T01:00:00+01:00,D:,D:\\,X,EXE,5,1990-01-01,00:00:00,---a,,/a/y.exe";
  std::string b1 = "B,2026-12-02T03:00:00+01:00,C:,C:\\,X,EXE,5,1990-01-01,00:00:00,---a,,/b/x.exe";
  dir.write("a1.csv", kPlainHeader + Rows({a1}));
  dir.write("a2.csv", kPlainHeader + Rows({a2, a2b}));
  dir.write("b1.csv", kPlainHeader + Rows({b1}));
  // Joined, and its rows interleaved: each audit keeps its own order.
  dir.write("all.csv", kPlainHeader + Rows({a2, b1, a2b, a1}));
  Inventory inventory;
  for (const char* name : {"a1.csv", "a2.csv", "b1.csv"})
    ASSERT_EQ(inventory.Load(dir / name).error, "");
  // Both loads come after the three single files, so every audit in them is already there: a2.csv
  // brings 2 known rows, and all.csv 4 known rows in 3 audits.
  estate::FileLoad again = inventory.Load(dir / "a2.csv");
  estate::FileLoad all = inventory.Load(dir / "all.csv");
  EXPECT_EQ(again.rows + all.rows, 0);
  EXPECT_EQ(again.skippedRows, 2);
  EXPECT_EQ(all.skippedRows, 4);
  EXPECT_EQ(all.skippedAudits, 3);
  // The notes follow the order in which the audits first appear in the file. The rows of all.csv
  // run a2, b1, a2b, a1, so B is the second, at index 1. The path in the message is that of the
  // file which first brought the audit, not of the one being loaded.
  EXPECT_EQ(all.notes[1], "the audit of B at 2026-12-02T03:00:00+01:00 is already loaded (from " +
                              dir / "b1.csv" + "): its 1 row is not counted again");
  // The tables themselves are counted too, so a repeat that was reported as skipped but stored all
  // the same would be found.
  EXPECT_EQ(inventory.Number("SELECT count(*) FROM audits"), 3);
  EXPECT_EQ(inventory.Number("SELECT count(*) FROM files"), 4);
  EXPECT_EQ(inventory.Number("SELECT sum(copies) FROM holdings"), 4);
  // Called before Summarise and before item_counts is read; the figures below leave A's earlier
  // audit out of the files but still count it among the audits.
  estate::SelectReportAudits(inventory.db);
  estate::EstateSummary summary = estate::Summarise(inventory.db);
  // A counts with its latest audit: two files on two disks; B one.
  EXPECT_EQ(summary.machines, 2);
  // All three audits are counted here, while files covers only a2, a2b and b1. The disks are C:
  // and D: of A and C: of B, and the same X.EXE everywhere makes one distinct program.
  EXPECT_EQ(summary.audits, 3);
  EXPECT_EQ(summary.files, 3);
  EXPECT_EQ(summary.disks, 3);
  EXPECT_EQ(summary.distinctPrograms, 1);
  EXPECT_EQ(inventory.Query("SELECT machines, copies FROM item_counts"),
            std::vector<std::string>{"2|3"});
}

// In UTC the first row is 04:30 and the second 04:00 on 2 December, so the first is the later one.
// Compared as texts, the stamps would give the opposite answer, because "2026-12-01" sorts before
// "2026-12-02".
TEST(InventoryLoader, OrdersAuditsOfDifferentZonesByTheirInstant) {
  e2e::TempDir dir;
  // 23:30 at -05:00 is after 03:00 at +01:00 the next day... by half an hour.
  dir.write("z.csv",
            kPlainHeader + Rows({"Z,2026-12-01T23:30:00-05:00,C:,C:\\,OLD,EXE,5,1990-01-01,"
                                 "00:00:00,---a,,/z/old.exe",
                                 "Z,2026-12-02T05:00:00+01:00,C:,C:\\,NEW,EXE,5,1990-01-01,"
                                 "00:00:00,---a,,/z/new.exe"}));
  Inventory inventory;
  ASSERT_EQ(inventory.Load(dir / "z.csv").error, "");
  // Audits are numbered in the order of the file, not by time, so the later instant comes first
  // here. Which audit is the latest must therefore be taken from audited_utc and not from the
  // audit number.
  EXPECT_EQ(inventory.Query("SELECT audited_utc FROM audits ORDER BY audit"),
            (std::vector<std::string>{"2026-12-02T04:30:00Z", "2026-12-02T04:00:00Z"}));
  EXPECT_EQ(inventory.Query("SELECT audited_at FROM latest_audits"),
            std::vector<std::string>{"2026-12-01T23:30:00-05:00"});
}

// One malformed file and the complaint expected of it; what only labels the case when a check
// fails.
struct Malformed {
  const char* what;
  std::string bytes;
  std::string error;
  long line;
};

TEST(InventoryLoader, NamesTheLineWhereAMalformedFileGoesWrong) {
  // A valid row of the 12 plain columns, placed before a bad one to move it down the file. With a
  // crc32 and seven empty fields added it fills the 20 columns of kFullHeader, so that case gets
  // past the field count and reaches the check of the hash.
  std::string good = "M,2026-12-01T01:00:00Z,C:,C:\\,X,EXE,5,1990-01-01,00:00:00,---a,,/x";
  const Malformed cases[] = {
      {"a field missing", kPlainHeader + Rows({good, good, "M,2026-12-01T01:00:00Z,C:,C:\\"}),
       "4 fields where the header has 12", 4},
      {"a field too many after a quoted line end",
       kPlainHeader + Rows({good,
                            "M,2026-12-01T01:00:00Z,C:,\"C:\\A\r\nB\\\",X,EXE,5,1990-01-01,"
                            "00:00:00,---a,,/x,extra",
                            good}),
       "13 fields where the header has 12", 3},
      {"a size that is not a number",
       kPlainHeader +
           Rows({"M,2026-12-01T01:00:00Z,C:,C:\\,X,EXE,5k,1990-01-01,00:00:00,---a,,/x"}),
       "the size \"5k\" is not a number of bytes", 2},
      {"a date of the listing's form",
       kPlainHeader +
           Rows({good, "M,2026-12-01T01:00:00Z,C:,C:\\,X,EXE,5,1-01-90,00:00:00,---a,,/x"}),
       "the date \"1-01-90\" is not of the form expected", 3},
      {"a stamp without its zone",
       kPlainHeader + Rows({"M,2026-12-01T01:00:00,C:,C:\\,X,EXE,5,1990-01-01,00:00:00,---a,,/x"}),
       "the audited_at \"2026-12-01T01:00:00\" is not of the form expected", 2},
      {"an empty machine",
       kPlainHeader + Rows({",2026-12-01T01:00:00Z,C:,C:\\,X,EXE,5,1990-01-01,00:00:00,---a,,/x"}),
       "the machine is empty", 2},
      {"an upper-case hash", kFullHeader + Rows({good + ",0BADF00D,,,,,,,"}),
       "the crc32 \"0BADF00D\" is not of the form expected", 2},
      {"a header without a column every version has",
       "drive,directory,name,extension,size,date,time,archive,host_path\r\n",
       "the header has no attributes column (is this a talvikon CSV file?)", 1},
      {"a column named twice", "name," + std::string(kOldHeader),
       "the header names the column name twice", 1},
      {"a quote left open", kPlainHeader + Rows({good}) + "M,\"2026\r\n",
       "a quoted field is not closed", 3},
      {"an empty file", "", "is empty: it has no header row", 0},
  };
  // Each case has its own directory and inventory, so nothing left by one malformed file can
  // affect the next.
  for (const Malformed& c : cases) {
    e2e::TempDir dir;
    dir.write("bad.csv", c.bytes);
    Inventory inventory;
    estate::FileLoad load = inventory.Load(dir / "bad.csv");
    EXPECT_EQ(load.error, c.error) << c.what;
    EXPECT_EQ(load.errorLine, c.line) << c.what;
  }
  Inventory inventory;
  // A file that cannot be opened is reported in the same way as a malformed one, through error,
  // with the system's reason and no line.
  estate::FileLoad missing = inventory.Load("/nonexistent/estate.csv");
  EXPECT_EQ(missing.error, "cannot be opened: No such file or directory");
  EXPECT_EQ(missing.errorLine, 0);
}

}  // namespace
