// The built talvikon-report: its exit statuses and messages, the page never
// written over an input or the offered name unasked, nothing kept from a run
// with a bad file, and an inventory file added to by later runs; its
// contents read with sqlite3.
#include <gtest/gtest.h>

#include "estate_command.h"
#include "estate_rows.h"

namespace {

using estate_test::kPlainHeader;
using estate_test::Lines;
using estate_test::Ran;
using estate_test::Report;
using estate_test::Rows;
using estate_test::RunIn;

std::string Row(const std::string& machine, const std::string& stamp, const std::string& name) {
  return machine + "," + stamp + ",C:,C:\\APPS\\," + name + ",EXE,100,1991-01-01,00:00:00,---a,," +
         "/" + machine + "/apps/" + name + ".exe";
}

// Exactly a day apart and in the same zone, so for a machine with both, Tuesday's audit is the
// latest.
const std::string kMonday = "2026-12-21T02:00:00+01:00";
const std::string kTuesday = "2026-12-22T02:00:00+01:00";

// sqlite3's own answer to a query of the inventory, one line a row.
std::vector<std::string> Sql(const e2e::TempDir& dir, const std::string& db,
                             const std::string& sql) {
  // The tool runs in the test's directory, so db is a name relative to it. It writes columns
  // joined by '|' and NULL as nothing. Several statements in one query give their lines one after
  // another.
  Ran ran = RunIn(dir, {"sqlite3", db, sql});
  // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
  // void.
  EXPECT_EQ(ran.status, 0) << ran.err;
  return Lines(ran.out);
}

// Covers the runs that end before any CSV file is loaded: status 0 for an answer, 2 for a command
// line that is wrong.
TEST(ReportCommand, AnswersHelpVersionAndUsageErrors) {
  e2e::TempDir dir;
  Ran help = Report(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(Lines(help.out)[0], "Usage: talvikon-report [OPTION]... [CSV-FILE]...");
  // The same version as the program it comes with.
  Ran program = RunIn(dir, {TALVIKON_BINARY, "--version"});
  Ran version = Report(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  // sizeof "talvikon" is 9, the eight letters and the closing null, so substr skips the name and
  // the blank after it. What is left, the version and its line end, must be the same in both
  // programs.
  EXPECT_EQ(version.out, "talvikon-report " + program.out.substr(sizeof "talvikon"));
  // 2026-02-30 has the right form but is no day of the calendar, so the date has to be checked and
  // not only its shape. The empty list is a run without arguments.
  const std::pair<std::vector<std::string>, std::string> usage[] = {
      {{"--frobnicate", "a.csv"}, "talvikon-report: unknown option '--frobnicate'"},
      {{}, "talvikon-report: no CSV file named (and no --db to report from)"},
      {{"-o"}, "talvikon-report: option '-o' needs a value"},
      {{"--stale-before", "2026-02-30", "a.csv"},
       "talvikon-report: --stale-before takes a date, YYYY-MM-DD"},
      {{"--rows=many", "a.csv"}, "talvikon-report: --rows takes a number of rows"},
      {{"--help=yes"}, "talvikon-report: option '--help=yes' takes no value"},
  };
  for (const auto& [args, message] : usage) {
    Ran ran = Report(dir, args);
    EXPECT_EQ(ran.status, 2) << message;
    EXPECT_EQ(Lines(ran.err), (std::vector<std::string>{
                                  message, "Try 'talvikon-report --help' for more information."}));
  }
  // Checked once after all the runs above, as none of them may have made the page under its
  // default name.
  EXPECT_FALSE(dir.exists("report.html"));
}

// A good file comes first and the bad ones after it, to show both that loading goes on past a
// fault to find the others and that the good file is not kept either.
TEST(ReportCommand, NamesEveryBadFileWithItsLineAndKeepsNothingOfTheRun) {
  e2e::TempDir dir;
  dir.write("good.csv", kPlainHeader + Rows({Row("A", kMonday, "X")}));
  dir.write("bad.csv", kPlainHeader + Rows({Row("B", kMonday, "X"), "B,oops"}));
  dir.write("bad2.csv", "not,a,talvikon,file\r\n");
  Ran ran = Report(dir, {"--db", "inventory.db", "good.csv", "bad.csv", "missing.csv", "bad2.csv"});
  EXPECT_EQ(ran.status, 1);
  // The messages follow the order of the command line. Files with a faulty line have its number
  // after the name, the missing one has none. For bad2.csv the first column missed is drive, since
  // machine and audited_at may be absent from older files.
  EXPECT_EQ(Lines(ran.err),
            (std::vector<std::string>{
                "talvikon-report: bad.csv:3: 2 fields where the header has 12",
                "talvikon-report: missing.csv: cannot be opened: No such file or directory",
                "talvikon-report: bad2.csv:1: the header has no drive column (is this a talvikon "
                "CSV file?)",
                "talvikon-report: 3 of 4 files could not be loaded: nothing was loaded and no "
                "page written"}));
  EXPECT_EQ(ran.out, "");
  EXPECT_FALSE(dir.exists("report.html"));
  // The database file is there with its tables, but both are empty: the rows of good.csv were
  // taken back with the rest.
  EXPECT_EQ(Sql(dir, "inventory.db", "SELECT count(*) FROM audits; SELECT count(*) FROM files"),
            (std::vector<std::string>{"0", "0"}));
}

// The four runs share one directory and their order matters: report.html has to outlast the first
// three before the last one replaces it.
TEST(ReportCommand, WritesTheOfferedNameOnlyWhenNewAndNeverOverAnInput) {
  e2e::TempDir dir;
  std::string csv = kPlainHeader + Rows({Row("A", kMonday, "X")});
  dir.write("a.csv", csv);
  dir.write("report.html", "an earlier page");
  // Without -o the page goes to report.html, and a file already there makes the run fail instead
  // of being overwritten.
  Ran refused = Report(dir, {"a.csv"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "talvikon-report: report.html: exists: name the page with -o to replace it\n");
  EXPECT_EQ(dir.read("report.html"), "an earlier page");
  // Naming the page with -o allows an existing file to be replaced, but not one that the same run
  // reads.
  Ran over = Report(dir, {"-o", "a.csv", "a.csv"});
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.err,
            "talvikon-report: a.csv: is a.csv, an input of this run: it is not replaced\n");
  EXPECT_EQ(dir.read("a.csv"), csv);
  Ran unwritable = Report(dir, {"-o", "no/such/dir/page.html", "a.csv"});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_EQ(
      unwritable.err,
      "talvikon-report: no/such/dir/page.html: cannot be written: No such file or directory\n");
  // The same name that was refused above is accepted now, because it was given with -o.
  Ran named = Report(dir, {"-o", "report.html", "a.csv"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(Lines(named.out), (std::vector<std::string>{"1 audit loaded (1 row) from 1 file",
                                                        "report.html: 1 machine"}));
  EXPECT_NE(dir.read("report.html").find("<!DOCTYPE html>"), std::string::npos);
  // Nothing is left beside it.
  size_t entries = 0;
  // Names that start with a dot are passed over, because RunIn leaves its .stdout and .stderr in
  // this directory. That leaves a.csv and report.html; a temporary file with an ordinary name
  // would make it three.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    entries += entry.path().filename().string()[0] != '.';
  EXPECT_EQ(entries, 2u);
}

// The inventory file is kept between the runs, so each run sees what the earlier ones stored.
TEST(ReportCommand, AddsLaterAuditsToTheInventoryAndCountsNoneTwice) {
  e2e::TempDir dir;
  dir.write("monday.csv", kPlainHeader + Rows({Row("A", kMonday, "X"), Row("B", kMonday, "X")}));
  dir.write("tuesday.csv", kPlainHeader + Rows({Row("A", kTuesday, "X"), Row("A", kTuesday, "Y")}));
  Ran first = Report(dir, {"--db", "inventory.db", "-o", "p.html", "monday.csv"});
  ASSERT_EQ(first.status, 0) << first.err;
  // Monday's file is given again beside Tuesday's, as when a whole directory of audits is passed
  // each night.
  Ran second = Report(dir, {"--db", "inventory.db", "-o", "p.html", "monday.csv", "tuesday.csv"});
  ASSERT_EQ(second.status, 0) << second.err;
  // Audits already loaded are told on the error stream, one line for each, yet the run still ends
  // with status 0.
  EXPECT_EQ(Lines(second.err),
            (std::vector<std::string>{
                "talvikon-report: monday.csv: the audit of A at " + kMonday +
                    " is already loaded (from monday.csv): its 1 row is not counted again",
                "talvikon-report: monday.csv: the audit of B at " + kMonday +
                    " is already loaded (from monday.csv): its 1 row is not counted again"}));
  // The 2 files are those given, including monday.csv, which added nothing. Only A's Tuesday audit
  // with its 2 rows is new; the 2 audits of Monday, one row each, are the ones passed over.
  EXPECT_EQ(Lines(second.out),
            (std::vector<std::string>{
                "1 audit loaded (2 rows) from 2 files; 2 already loaded (2 rows) not counted again",
                "p.html: 2 machines"}));
  // A's Monday audit stays in the inventory beside the newer one; a later audit is added and does
  // not replace it.
  EXPECT_EQ(
      Sql(dir, "inventory.db", "SELECT machine, audited_at, files FROM audits ORDER BY audit"),
      (std::vector<std::string>{"A|" + kMonday + "|1", "B|" + kMonday + "|1",
                                "A|" + kTuesday + "|2"}));
  // Joining with latest_audits leaves one audit for each machine: A shows Tuesday's X and Y and
  // not Monday's X as well, while B, not audited again, still shows its Monday row.
  EXPECT_EQ(
      Sql(dir, "inventory.db",
          "SELECT machine, name, host_path FROM inventory JOIN latest_audits USING (audit, "
          "machine) ORDER BY machine, seq"),
      (std::vector<std::string>{"A|X|/A/apps/X.exe", "A|Y|/A/apps/Y.exe", "B|X|/B/apps/X.exe"}));
  // A report from the inventory alone.
  Ran alone = Report(dir, {"--db", "inventory.db", "-o", "p.html"});
  EXPECT_EQ(alone.status, 0) << alone.err;
  // With --db and no CSV file the page is still made, from what earlier runs stored, and the
  // counts of loaded audits are all 0.
  EXPECT_EQ(Lines(alone.out), (std::vector<std::string>{"0 audits loaded (0 rows) from 0 files",
                                                        "p.html: 2 machines"}));
}

// Two kinds of wrong file are tried: a real SQLite database with a foreign table, and a file that
// is no database at all.
TEST(ReportCommand, RefusesADatabaseThatIsNotAnInventory) {
  e2e::TempDir dir;
  dir.write("a.csv", kPlainHeader + Rows({Row("A", kMonday, "X")}));
  RunIn(dir, {"sqlite3", "other.db", "CREATE TABLE accounts (id INTEGER)"});
  dir.write("text.db", std::string(4096, 'x'));
  Ran other = Report(dir, {"--db", "other.db", "-o", "p.html", "a.csv"});
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(other.err, "talvikon-report: other.db: the database holds tables of another program\n");
  // The other program's table must be the only one still there, so the refusal has to come before
  // any table of the inventory is made.
  EXPECT_EQ(Sql(dir, "other.db", "SELECT name FROM sqlite_master"),
            std::vector<std::string>{"accounts"});
  Ran text = Report(dir, {"--db", "text.db", "-o", "p.html", "a.csv"});
  EXPECT_EQ(text.status, 1);
  // The reason here is SQLite's own message, put after the name of the file.
  EXPECT_EQ(text.err, "talvikon-report: text.db: file is not a database\n");
  EXPECT_FALSE(dir.exists("p.html"));
}

// The CSV file the program writes loads row for row: the inventory view
// gives back every field as sqlite3 reads it from the file.
TEST(ReportCommand, LoadsTheCsvFileTalvikonWrites) {
  e2e::TempDir dir;
  dir.write("pc/DOS/COMMAND.COM", std::string(47845, 'c'));
  dir.write("pc/UTIL/SETUP.EXE", std::string(23528, 's'));
  dir.write("pc/UTIL/README.TXT", "read me\r\n");
  dir.write("pc/AUTOEXEC.BAT", "@echo off\r\n");
  // The ZIP is made from files of the same tree, so the audit meets a program both on the disk and
  // inside an archive; README.TXT is no program and is not among the rows counted below.
  ASSERT_TRUE(
      e2e::ShellInUtc(dir / "pc/UTIL", "zip -q TOOLS.ZIP SETUP.EXE README.TXT ../AUTOEXEC.BAT"));
  ASSERT_TRUE(
      e2e::ShellInUtc(dir.path(), "TZ=UTC " + estate_test::Quoted(TALVIKON_BINARY) +
                                      " --batch --drives C=" + estate_test::Quoted(dir / "pc") +
                                      " --explode --id 'Lab PC' --output LAB.TK! --csv lab.csv"));
  Ran ran = Report(dir, {"--db", "inventory.db", "-o", "p.html", "lab.csv"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  // The columns its header names, in its order (older files have fewer).
  std::string csv = dir.read("lab.csv");
  // The header line itself serves as the list of columns in the query below, so the test holds for
  // whatever columns the program writes, and in their order.
  std::string columns = Lines(csv)[0];
  // Counting lines is the same as counting rows only because no field in this file contains a line
  // end: one header and four rows.
  ASSERT_EQ(Lines(csv).size(), 5u) << csv;  // four programs, one of them in the ZIP
  // sqlite3's own CSV reader is the reference: the file imported as it reads
  // it, beside what the inventory holds.
  Ran imported = RunIn(dir, {"sqlite3", "reference.db", ".import --csv lab.csv lab"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  std::vector<std::string> reference = Sql(dir, "reference.db", "SELECT * FROM lab");
  ASSERT_EQ(reference.size(), 4u);
  // Both sides are printed by sqlite3 in the same way, so a field that is empty in the import and
  // NULL in the inventory looks alike. Ordering by seq gives the rows back in the order of the
  // file.
  EXPECT_EQ(Sql(dir, "inventory.db", "SELECT " + columns + " FROM inventory ORDER BY seq"),
            reference);
  // With a machine column the audit has the name given with --id and the stamp of the file;
  // without one it is named after lab.csv and dated by the file's time.
  bool named = columns.compare(0, 8, "machine,") == 0;
  EXPECT_EQ(Sql(dir, "inventory.db", "SELECT machine, dated_by FROM audits"),
            std::vector<std::string>{named ? "Lab PC|csv" : "lab|file"});
}

// An audit whose rows name their products (--known, from the CSV of the
// masters made with --hash) loads with every column as sqlite3 reads the
// file, and its page shows the product.
TEST(ReportCommand, LoadsTheProductsOfAnAuditMadeWithKnown) {
  e2e::TempDir dir;
  dir.write("masters/WP.EXE", std::string(251904, 'w'));
  // The same bytes as the master's WP.EXE, so the two have equal hashes and the product can be
  // found; OTHER.COM matches nothing.
  dir.write("pc/WP51/WP.EXE", std::string(251904, 'w'));
  dir.write("pc/OTHER.COM", "not known anywhere");
  const std::string program = "TZ=UTC " + estate_test::Quoted(TALVIKON_BINARY) + " --batch ";
  // The masters are audited first, with --hash, because the second audit reads masters.csv to find
  // products by their hashes. The two commands are joined by && so that a failure of the first is
  // not hidden by the second.
  ASSERT_TRUE(e2e::ShellInUtc(
      dir.path(), program + "--drives C=" + estate_test::Quoted(dir / "masters") +
                      " --id 'WordPerfect 5.1' --output M.TK! --csv masters.csv --hash && " +
                      program + "--drives C=" + estate_test::Quoted(dir / "pc") +
                      " --id 'Front desk' --output D.TK! --csv desk.csv --known masters.csv"));
  Ran ran = Report(dir, {"--db", "inventory.db", "-o", "p.html", "desk.csv"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  std::string csv = dir.read("desk.csv");
  std::string columns = Lines(csv)[0];
  // Makes sure that the audit did write the hash and product columns, and as the last ones;
  // otherwise the comparison below would pass without having tested them.
  EXPECT_EQ(columns.substr(columns.find(",crc32")),
            ",crc32,md5,sha1,sha256,product,version,maker,match");
  Ran imported = RunIn(dir, {"sqlite3", "reference.db", ".import --csv desk.csv desk"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  std::vector<std::string> reference = Sql(dir, "reference.db", "SELECT * FROM desk");
  ASSERT_EQ(reference.size(), 2u);
  EXPECT_EQ(Sql(dir, "inventory.db", "SELECT " + columns + " FROM inventory ORDER BY seq"),
            reference);
  // The product is the --id under which the masters were audited, and match names the hash that
  // agreed. For OTHER both are NULL, which sqlite3 prints as nothing.
  EXPECT_EQ(Sql(dir, "inventory.db", "SELECT name, product, match FROM inventory ORDER BY name"),
            (std::vector<std::string>{"OTHER||", "WP|WordPerfect 5.1|sha1"}));
  // The angle brackets on both sides ask for the product as the whole text of an element, not as a
  // part of some longer text.
  EXPECT_NE(dir.read("p.html").find(">WordPerfect 5.1<"), std::string::npos);
}

}  // namespace
