// The run without the screen, as a script or cron job starts it: the same
// listing as the interactive run, the totals on standard output, progress on
// standard error only when it is a terminal, every bad option value refused,
// existing listings refused, appended or overwritten, no terminal needed at
// all, a full disk reported on standard error, and the CSV companion's rows
// field for field with the listing's lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "batch_support.h"
#include "e2e_support.h"

namespace {

using e2e::Outcome;
using e2e::ReadWhole;
using e2e::RunTalvikon;
using e2e::Streams;

// One tree, drive, is scanned as C: and a second directory, work, is where the program runs and
// leaves its listing. GoogleTest builds a new fixture for each test, so nothing carries over
// between tests, but runs within one test share work and meet each other's files.
class BatchE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sizes are chosen to be told apart in the listing. README.TXT is no program: it counts in
    // the totals' files but gets no listing line.
    drive.write("COMMAND.COM", std::string(47845, 'c'));
    drive.write("DOS/FORMAT.COM", std::string(100, 'f'));
    drive.write("DOS/README.TXT", "read me");
    drive.write("GAMES/TETRIS.EXE", std::string(3000, 'x'));
    drive.mkdir("EMPTY");
    // Comes after the writes, which would reset the times. The listing shows this stamp as 9-04-91
    // 5:00a because both the shell and the program run in UTC.
    Shell(drive, "touch -d '1991-04-09 05:00:00' COMMAND.COM DOS/* GAMES/*");
  }
  // Returns void because ASSERT_TRUE needs that. A failed command therefore leaves only this
  // helper, and the calling test goes on with the failure recorded.
  static void Shell(const e2e::TempDir& where, const std::string& command) {
    ASSERT_TRUE(e2e::ShellInUtc(where.path(), command)) << command;
  }
  // The batch command line for drive C with the usual answers, then more.
  std::vector<std::string> Batch(std::vector<std::string> more = {}) const {
    // With no --output among these the listing becomes TALVIKON.TK! in the working directory. The
    // extra arguments go last, so a test can repeat an option given here or end the command line
    // with an option that lacks its value.
    std::vector<std::string> arguments = {
        "--batch", "--drives=C=" + drive.path(), "--display", "N", "--id", "LAB PC"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  }
  e2e::TempDir drive, work;
};

// The date of every page header and the time of the snapshot differ between
// two runs, and so may the free space of the live host disk under the tree;
// everything else must not.
std::string Masked(const std::string& listing) {
  // Matches only a slashed date one blank into a line or page, and puts the line break or form
  // feed back through $1. Entry lines write their dates with dashes, as in 9-04-91, so those are
  // still compared.
  static const std::regex date(R"((^|\n|\f)( )\d\d/\d\d/\d\d )");
  static const std::regex taken(R"(Snapshot taken: \d\d:\d\d:\d\d \d\d/\d\d/\d\d)");
  // The padding is swallowed together with the digits, so two free space figures of different
  // length still mask to the same text.
  static const std::regex free(R"(Free Space: +\d+)");
  std::string masked = std::regex_replace(listing, date, "$1$2DD/MM/YY ");
  masked = std::regex_replace(masked, free, "Free Space: N");
  return std::regex_replace(masked, taken, "Snapshot taken: HH:MM:SS DD/MM/YY");
}

TEST_F(BatchE2e, ListingEqualsTheInteractiveOneAndTheTotalsAreTheWindowsTexts) {
  // Adds the directory UTIL and the file GAMES.ZIP to the fixture's four of each, hence the five
  // and five expected below. The member inside the archive is not counted as a file.
  Shell(drive, "mkdir -p UTIL && cd GAMES && zip -q ../UTIL/GAMES.ZIP TETRIS.EXE");
  e2e::Answers answers;
  answers.displayMode = "N";
  // A name of its own keeps this listing from standing in the way of the batch run's, since both
  // runs share work.
  answers.outputName = "SCREEN.TK!";
  e2e::AuditResult interactive = e2e::RunAudit({"C=" + drive.path(), work.path(), {}}, answers);
  ASSERT_TRUE(interactive.reachedEnd);
  Outcome batch = RunTalvikon(Batch({"--output", "BATCH.TK!"}), work);
  ASSERT_EQ(batch.status, 0) << batch.err;
  EXPECT_EQ(batch.err, "");
  // Guards the comparison that follows: two listings that both lacked the programs would be equal
  // too.
  ASSERT_NE(interactive.listing.find("TETRIS   EXE"), std::string::npos);
  EXPECT_EQ(Masked(work.read("BATCH.TK!")), Masked(interactive.listing));
  // Standard output: rows 12-21 of the totals window, without the frame.
  std::vector<std::string> window;
  for (int row = 12; row <= 21; ++row) {
    // Skips the bar's three bytes and the blank after it. The right-hand bar and the padding
    // before it go next; on a row of blanks find_last_not_of gives npos, npos + 1 is 0, and the
    // whole text is erased.
    std::string text = interactive.rows[row].substr(4);  // the frame's bar is 3 bytes
    text = text.substr(0, text.rfind("\u2551"));
    text.erase(text.find_last_not_of(' ') + 1);
    window.push_back(text);
  }
  std::vector<std::string> out;
  // Only text ended by a newline becomes a line, so a last line without one would be missing and
  // the size check would fail.
  for (size_t at = 0, end; (end = batch.out.find('\n', at)) != std::string::npos; at = end + 1)
    out.push_back(batch.out.substr(at, end - at));
  ASSERT_EQ(out.size(), window.size()) << batch.out;
  EXPECT_EQ(out[0], "No of disks=1, directories=5, files=5");
  // Stops before the last line, which holds the running time and differs between the runs; its
  // form alone is checked.
  for (size_t i = 0; i + 1 < out.size(); ++i) EXPECT_EQ(out[i], window[i]) << i;
  EXPECT_TRUE(std::regex_match(out.back(), std::regex(R"(Analysis ran for \d+\.\d\d seconds)")))
      << out.back();
}

TEST_F(BatchE2e, ProgressOnATerminalAsStandardErrorAndNoneInAFile) {
  // Standard error is a terminal 50 columns wide here, narrow enough to test that the progress
  // line is kept within it.
  Outcome onTerminal = RunTalvikon(Batch(), work, {true, 50});
  ASSERT_EQ(onTerminal.status, 0);
  const std::string& shown = onTerminal.err;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // first drawing comes before any file has been counted.
  ASSERT_EQ(shown.rfind("\rDisks: 1, Directories: 1, Total files: 0, EXE+", 0), 0u) << shown;
  EXPECT_EQ(shown.find('\n'), std::string::npos);
  EXPECT_EQ(shown.find('\x1b'), std::string::npos);  // no escape sequences at all
  // Each drawing starts with a carriage return at index at and runs to the next one. Its width
  // leaves out that return and may be 49 at most, one less than the terminal's 50 columns.
  for (size_t at = 0, end; at < shown.size(); at = end) {
    end = shown.find('\r', at + 1);
    if (end == std::string::npos) end = shown.size();
    EXPECT_LE(end - at - 1, 49u) << "a drawing wider than the terminal";
  }
  // Cleared at the end: blanks over the line, the cursor back at its start.
  size_t clear = shown.rfind('\r', shown.size() - 2);
  ASSERT_NE(clear, std::string::npos);
  EXPECT_EQ(shown.substr(clear + 1), std::string(shown.size() - clear - 2, ' ') + "\r");
  EXPECT_NE(onTerminal.out.find("No of disks=1"), std::string::npos);

  // The first run left TALVIKON.TK! in work; without --overwrite this one would be refused and
  // write to standard error.
  Outcome inFile = RunTalvikon(Batch({"--overwrite"}), work);
  EXPECT_EQ(inFile.status, 0);
  EXPECT_EQ(inFile.err, "");
}

TEST_F(BatchE2e, EveryBadOptionValueIsRefusedNamingTheOption) {
  const std::string tail = "\nTry 'talvikon --help' for more information.\n";
  const std::string field = "characters from blank to 'z'";
  struct Case {
    std::vector<std::string> arguments;  // after the usual batch answers
    std::string message;                 // standard error's first line
  };
  // The values sit just past the limits: 31 characters where 30 are allowed, 4096 bytes where 4095
  // are, and '{', the character right after 'z' in ASCII. Empty and overlong identifications share
  // one message, while a bad character gets another.
  const Case cases[] = {
      {{"--id", ""}, "option '--id' takes 1 to 30 " + field},
      {{"--id", std::string(31, 'x')}, "option '--id' takes 1 to 30 " + field},
      {{"--id", "Caf\xc3\xa9"}, "option '--id' takes only " + field},
      {{"--id", "LAB{1}"}, "option '--id' takes only " + field},
      {{"--drive", "CD"},
       "option '--drive' takes one drive letter, or 'all' for every local hard disk"},
      {{"--drive", ""},
       "option '--drive' takes one drive letter, or 'all' for every local hard disk"},
      {{"--drive", "~"},
       "option '--drive' takes one drive letter, or 'all' for every local hard disk"},
      {{"--display", "X"}, "option '--display' takes one of A, P, D and N"},
      {{"--display", "AP"}, "option '--display' takes one of A, P, D and N"},
      {{"--display", ""}, "option '--display' takes one of A, P, D and N"},
      {{"--output", ""}, "option '--output' needs a file name"},
      {{"--output", std::string(4096, 'X')},
       "option '--output' takes a path of at most 4095 bytes"},
      {{"--overwrite", "--append"}, "option '--append' and --overwrite exclude each other"},
      {{"--csv", ""}, "option '--csv' needs a file name"},
      {{"--csv", std::string(4096, 'X')}, "option '--csv' takes a path of at most 4095 bytes"},
      {{"--display"}, "option '--display' needs a value"},
      {{"--batch=yes"}, "option '--batch' takes no value"},
      {{"--drives", "C"}, "option '--drives': bad entry \"C\": no '=' after the drive letter"},
  };
  for (const Case& c : cases) {
    Outcome outcome = RunTalvikon(Batch(c.arguments), work);
    std::string shown = c.arguments[0] + (c.arguments.size() > 1 ? " " + c.arguments[1] : "");
    EXPECT_EQ(outcome.status, 2) << shown;
    // Compares the first line only; the hint that follows it is checked in full once, in the run
    // without --id below.
    EXPECT_EQ(outcome.err.substr(0, outcome.err.find('\n')), "talvikon: " + c.message) << shown;
    EXPECT_EQ(outcome.out, "") << shown;
    // A refused command line must leave no listing behind. The cases share work, so a file made by
    // one would fail the later ones as well.
    EXPECT_FALSE(work.exists("TALVIKON.TK!")) << shown;
  }
  // Spelled out because Batch() supplies an --id.
  Outcome noId = RunTalvikon({"--batch", "--drives=C=" + drive.path()}, work);
  EXPECT_EQ(noId.status, 2);
  EXPECT_EQ(noId.err, "talvikon: option '--batch' needs --id, the machine identification" + tail);
}

TEST_F(BatchE2e, ExistingListingIsRefusedAppendedOrOverwritten) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    bool keepsOld;
    bool holdsNewRun;
  };
  // Neither option means refusal with the old text kept, --append keeps the old text and adds the
  // new run, --overwrite leaves the new run alone.
  const Case cases[] = {
      {{}, 1, true, false},
      {{"--append"}, 0, true, true},
      {{"--overwrite"}, 0, false, true},
  };
  // Begins with the real header row, so a new CSV file starts the same way. Only the second row
  // tells a kept file from an overwritten one.
  const std::string earlierCsv =
      "machine,audited_at,drive,directory,name,extension,size,date,time,attributes,archive,"
      "host_path\r\nan earlier row\r\n";
  for (const Case& c : cases) {
    // Both files are set up again for each case because the case before may have added to them or
    // replaced them.
    work.write("TALVIKON.TK!", "an earlier listing\r\n");
    work.write("AUDIT.CSV", earlierCsv);
    Outcome outcome = RunTalvikon(Batch(c.arguments), work);
    std::string shown = c.arguments.empty() ? "(neither)" : c.arguments[0];
    EXPECT_EQ(outcome.status, c.status) << shown;
    std::string listing = work.read("TALVIKON.TK!");
    EXPECT_EQ(listing.rfind("an earlier listing\r\n", 0) == 0, c.keepsOld) << shown;
    EXPECT_EQ(listing.find("COMMAND  COM") != std::string::npos, c.holdsNewRun) << shown;
    if (c.status == 1) {
      EXPECT_EQ(outcome.err,
                "talvikon: 'TALVIKON.TK!' already exists; --overwrite or --append says what to "
                "do with it\n");
    }
    // A CSV file that holds something is refused the same way, the listing untouched.
    work.write("TALVIKON.TK!", "");
    std::vector<std::string> withCsv = c.arguments;
    withCsv.insert(withCsv.end(), {"--csv", "AUDIT.CSV"});
    Outcome csv = RunTalvikon(Batch(withCsv), work);
    EXPECT_EQ(csv.status, c.status) << shown;
    std::string rows = work.read("AUDIT.CSV");
    EXPECT_EQ(rows.rfind(earlierCsv, 0) == 0, c.keepsOld) << shown;
    // A refused run must leave the emptied listing empty, and the two accepted ones must have
    // written to it.
    EXPECT_EQ(work.read("TALVIKON.TK!").empty(), c.status == 1) << shown;
  }
}

TEST_F(BatchE2e, RunsWithNoTerminalOnAnyStream) {
  Outcome outcome = RunTalvikon(Batch(), work, {false, 80, true});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  // The four directories are the root, DOS, GAMES and EMPTY: the root and a directory without
  // files both count.
  EXPECT_EQ(outcome.out.substr(0, outcome.out.find('\n')), "No of disks=1, directories=4, files=4");
  EXPECT_NE(work.read("TALVIKON.TK!")
                .find("TETRIS   EXE     3000   9-04-91   5:00a  ---a     C:\\GAMES\\"),
            std::string::npos);
}

// A fleet tool's timeout: SIGTERM in the middle of the scan ends the run by
// the signal, with the listing holding whole lines only.
TEST_F(BatchE2e, SigtermMidScanEndsTheRunWithWholeLines) {
  // Makes 6000 small programs, enough work for the scan to be still going when the signal arrives.
  for (int d = 0; d < 20; ++d)
    for (int f = 0; f < 300; ++f)
      drive.write("BIG/D" + std::to_string(d) + "/F" + std::to_string(f) + ".EXE", "MZ");
  // The run is started by hand because the test needs the process id while the program is running,
  // and RunTalvikon hands back only a finished run's outcome.
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  pid_t pid = fork();
  // The child leaves by _exit when it cannot change directory or start the program, so it never
  // runs on into the test code. Status 126 or 127 then shows up in the WIFSIGNALED message below.
  if (pid == 0) {
    if (chdir(work.path().c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(slave, 2);
    std::vector<std::string> arguments = Batch();
    std::vector<char*> argv = {const_cast<char*>(TALVIKON_BINARY)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(TALVIKON_BINARY, argv.data());
    _exit(127);
  }
  // The parent must give up its own copy of the terminal end, or ReadWhole would never see the end
  // of output after the child is gone.
  close(slave);
  char first[64];
  // Blocks until the program draws something. The bytes taken here are missing from shown, which
  // holds only what came later.
  ASSERT_GT(::read(master, first, sizeof first), 0);  // the first progress line: scanning
  kill(pid, SIGSTOP);  // held, so the signal arrives mid-scan however fast the machine
  // A stopped process keeps SIGTERM pending, so it takes effect once SIGCONT lets the process go
  // on.
  kill(pid, SIGTERM);
  kill(pid, SIGCONT);
  // Reads to the end before waiting, so the child cannot hang on a full terminal buffer while the
  // parent waits for it.
  std::string shown = ReadWhole(master);
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  // Dying by the signal is what counts: an ordinary exit, with whatever status, fails here.
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  std::string listing = work.read("TALVIKON.TK!");
  // Keeps size() - 2 below from wrapping around on an empty listing.
  ASSERT_GE(listing.size(), 2u);
  EXPECT_EQ(listing.substr(listing.size() - 2), "\r\n");
  EXPECT_EQ(listing.find("Drive C:"), std::string::npos) << "the scan was over";
  // The progress line was cleared before the end.
  EXPECT_EQ(shown.substr(shown.size() - 1), "\r");
}

TEST_F(BatchE2e, FullDiskEndsWithTheReportOnStandardError) {
  // Every write to /dev/full fails with "no space left". The device exists already, yet the run
  // gets as far as writing without --overwrite.
  Outcome outcome = RunTalvikon(Batch({"--output", "/dev/full"}), work);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err,
            "Error detected in program\n\nSystem Error Information:\n   Error no : 39\n"
            "   Error msg: errnum = 39\n\nProgram Aborting\n"
            "talvikon: /dev/full: No space left on device\n");
  // No totals are printed for a run whose listing could not be written.
  EXPECT_EQ(outcome.out, "");
}

// Splits one CSV row (RFC 4180) into its fields.
std::vector<std::string> CsvFields(const std::string& row) {
  // Starts with one empty field and adds another at each separating comma, so a row ending in a
  // comma yields an empty last field.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < row.size(); ++i) {
    char c = row[i];
    // Has to be tested before the plain quote, which would otherwise close the field. In
    // "SAY""HI""" each doubled quote gives one quote character and the last one closes the field,
    // leaving SAY"HI".
    if (quoted && c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

TEST_F(BatchE2e, CsvRowsEqualTheListingLinesFieldForField) {
  // Names that DOS directories never hold reach the listing from archives.
  e2e::TempDir source;
  // The comma forces the CSV field into quotes, the quotes in the next name must be doubled, and
  // byte 0x82 is é in code page 437, which the CSV gives as UTF-8. Contents of 3, 4 and 5 bytes
  // give each member its own size.
  source.write("A,B.EXE", "abc");
  source.write("SAY\"HI\".COM", "four");
  source.write("\x82T\x82.BAT", "fives");
  Shell(source, "touch -d '1990-03-15 01:10:00' * && zip -q '" + drive / "TOOLS.ZIP" + "' *");
  // A host name that DOS sees by its alias: the CSV gives the host's own name.
  drive.write("GAMES/Space Rocks.exe", "MZ");
  Shell(drive, "touch -d '1991-04-09 05:00:00' 'GAMES/Space Rocks.exe'");
  // Taken on both sides of the run, so that the start time in the CSV must fall between the two.
  std::string before = e2e::DateNow("UTC");
  Outcome outcome = RunTalvikon(Batch({"--csv", "AUDIT.CSV"}), work);
  std::string after = e2e::DateNow("UTC");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string zip = drive / "TOOLS.ZIP";
  struct Row {
    std::string listing;  // the whole listing line
    std::string csv;      // its whole CSV row
  };
  // In listing order: the root's program, the archive's members, then DOS and GAMES. A member's
  // row carries the archive's DOS path and, as host path, that of the ZIP itself; for plain files
  // the archive field stays empty.
  const Row rows[] = {
      {"COMMAND  COM    47845   9-04-91   5:00a  ---a     C:\\",
       "C:,C:\\,COMMAND,COM,47845,1991-04-09,05:00:00,---a,," + drive / "COMMAND.COM"},
      {"A,B      EXE        3  15-03-90   1:10a  ????  >  C:\\TOOLS.ZIP",
       "C:,C:\\,\"A,B\",EXE,3,1990-03-15,01:10:00,????,C:\\TOOLS.ZIP," + zip},
      {"SAY\"HI\"  COM        4  15-03-90   1:10a  ????  >  C:\\TOOLS.ZIP",
       "C:,C:\\,\"SAY\"\"HI\"\"\",COM,4,1990-03-15,01:10:00,????,C:\\TOOLS.ZIP," + zip},
      {"\x82T\x82      BAT        5  15-03-90   1:10a  ????  >  C:\\TOOLS.ZIP",
       "C:,C:\\,\xc3\xa9T\xc3\xa9,BAT,5,1990-03-15,01:10:00,????,C:\\TOOLS.ZIP," + zip},
      {"FORMAT   COM      100   9-04-91   5:00a  ---a     C:\\DOS\\",
       "C:,C:\\DOS\\,FORMAT,COM,100,1991-04-09,05:00:00,---a,," + drive / "DOS/FORMAT.COM"},
      {"SPACER~1 EXE        2   9-04-91   5:00a  ---a     C:\\GAMES\\",
       "C:,C:\\GAMES\\,SPACER~1,EXE,2,1991-04-09,05:00:00,---a,," +
           drive / "GAMES/Space Rocks.exe"},
      {"TETRIS   EXE     3000   9-04-91   5:00a  ---a     C:\\GAMES\\",
       "C:,C:\\GAMES\\,TETRIS,EXE,3000,1991-04-09,05:00:00,---a,," + drive / "GAMES/TETRIS.EXE"},
  };
  std::vector<std::string> entries;
  for (const std::string& line : e2e::ListingLines(work.read("TALVIKON.TK!")))
    if (e2e::IsEntryLine(line)) entries.push_back(line);
  std::vector<std::string> csv = e2e::ListingLines(work.read("AUDIT.CSV"));
  // Both counts are asserted before the loop indexes by them; the CSV has one line more for its
  // header.
  ASSERT_EQ(entries.size(), std::size(rows));
  ASSERT_EQ(csv.size(), std::size(rows) + 1);
  EXPECT_EQ(csv[0],
            "machine,audited_at,drive,directory,name,extension,size,date,time,attributes,archive,"
            "host_path");
  // Every row names the machine and the run's start, which date(1) bounds.
  std::string startedAt = CsvFields(csv[1])[1];
  // Compared as text, which orders times correctly only while both sides use the same layout with
  // the largest unit first.
  EXPECT_LE(before, startedAt);
  EXPECT_LE(startedAt, after);
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(entries[i], rows[i].listing);
    EXPECT_EQ(csv[i + 1], "LAB PC," + startedAt + "," + rows[i].csv);
    std::vector<std::string> fields = CsvFields(csv[i + 1]);
    // Twelve is the number of names in the header. A comma left unquoted in a name would make it
    // thirteen.
    EXPECT_EQ(fields.size(), 12u) << csv[i + 1];
  }
}

TEST_F(BatchE2e, InteractiveRunOffersTheAnswersOfTheOptions) {
  e2e::Launch launch;
  launch.drives = "C=" + drive.path();
  launch.workingDirectory = work.path();
  // Without --batch the options only fill in the prompts. The letters are given in lower case, and
  // the screen must offer them as C and D.
  launch.arguments = {"--drive", "c",        "--display", "d",     "--no-explode", "--id",
                      "OPT PC",  "--output", "OPT.TK!",   "--csv", "OPT.CSV"};
  auto screen = e2e::StartTalvikon(launch);
  struct Step {
    int row;
    std::string offered;  // the whole row while the field offers the option's answer
  };
  // Underscores show the room left in a field: OPT PC and 24 of them make the 30 characters an
  // identification may have.
  const Step steps[] = {
      {4, " Analyse which drive [all local hard disks]: [C]"},
      {5, " Display [A]ll, [P]rograms, [D]irectories or [N]one?: [D]"},
      {6, " Explode through archives (ZIP,ARC,PAK)? (Y/N): [N]"},
      {7, " Machine Identification: [OPT PC" + std::string(24, '_') + "]"},
      {8, " Output file name: [OPT.TK!" + std::string(51, '_') + "]"},
  };
  for (const Step& step : steps) {
    // Waits for the whole row and for the screen to settle before typing, so that Enter reaches
    // the field it is meant for and accepts the offered answer.
    ASSERT_TRUE(screen->waitFor([&] { return screen->row(step.row) == e2e::Row(step.offered); }) &&
                screen->settle())
        << screen->row(step.row);
    screen->type("\r");
  }
  ASSERT_TRUE(e2e::WaitForPrompt(*screen, 24, e2e::kRunAgain, 20000));
  EXPECT_EQ(screen->row(6), e2e::Row(" Explode through archives (ZIP,ARC,PAK)? (Y/N):  No "));
  screen->type("n");
  // The files are read only after the program has exited, when it can write no more to them.
  EXPECT_EQ(screen->waitExit(10000), 0);
  EXPECT_NE(work.read("OPT.TK!").find("\t\tAudit of Machine Id: OPT PC\r\n"), std::string::npos);
  // The CSV companion of an interactive run, its rows those of the listing.
  std::vector<std::string> csv = e2e::ListingLines(work.read("OPT.CSV"));
  // The header and the three programs; README.TXT has no row here either.
  ASSERT_EQ(csv.size(), 4u);
  // The start time cannot be known beforehand, so it is taken from the first row and then required
  // in all three.
  const std::string who = "OPT PC," + CsvFields(csv[1])[1] + ",";
  // Comparing the whole file also pins the line endings and shows that nothing follows the last
  // row.
  EXPECT_EQ(work.read("OPT.CSV"),
            std::string("machine,audited_at,drive,directory,name,extension,size,date,time,"
                        "attributes,archive,host_path\r\n") +
                who + "C:,C:\\,COMMAND,COM,47845,1991-04-09,05:00:00,---a,," +
                drive / "COMMAND.COM\r\n" + who +
                "C:,C:\\DOS\\,FORMAT,COM,100,1991-04-09,05:00:00,---a,," +
                drive / "DOS/FORMAT.COM\r\n" + who +
                "C:,C:\\GAMES\\,TETRIS,EXE,3000,1991-04-09,05:00:00,---a,," +
                drive / "GAMES/TETRIS.EXE\r\n");
}

}  // namespace
