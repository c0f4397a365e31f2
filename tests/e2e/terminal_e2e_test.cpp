// Terminal and command-line conventions of the built program: the 80x24
// terminal, one below 80x24, standard input or output that is not a
// terminal, TERM=dumb, --help, --version and usage errors, SIGQUIT, keypad
// Enter under TERM=screen, Alt with a key, and warnings about the drive map.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"

namespace {

using e2e::Row;

// What the program did when started without a pseudo-terminal.
struct PlainRun {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

// Runs talvikon with these arguments, standard input from a file, standard
// output and errors into pipes (neither is a terminal), or standard output
// into the file named by output.
PlainRun RunWithoutTerminal(const std::vector<std::string>& arguments,
                            const std::string& drives = "C=/tmp",
                            const std::string& input = "/dev/null",
                            const std::string& output = "") {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(input.c_str(), O_RDONLY);
    dup2(in, 0);
    dup2(output.empty() ? out[1] : open(output.c_str(), O_WRONLY), 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    setenv("TALVIKON_DRIVES", drives.c_str(), 1);
    setenv("TERM", "xterm-256color", 1);
    std::vector<char*> argv = {const_cast<char*>(TALVIKON_BINARY)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(TALVIKON_BINARY, argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  PlainRun run;
  run.out = ReadAll(out[0]);  // small outputs: neither pipe fills while the other is read
  run.err = ReadAll(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

const char kTryHelp[] = "Try 'talvikon --help' for more information.\n";

TEST(CommandLineE2e, HelpPrintsTheUsageOnStandardOutputAndExitsZero) {
  for (const char* option : {"--help", "-h"}) {
    PlainRun run = RunWithoutTerminal({option});
    EXPECT_EQ(run.status, 0) << option;
    EXPECT_EQ(run.err, "") << option;
    EXPECT_EQ(run.out.rfind("Usage: talvikon [OPTION]... [DISKETTE-IMAGE]...\n", 0), 0u) << option;
    EXPECT_NE(run.out.find("\n  -V, --version          show the version and exit\n"),
              std::string::npos);
  }
}

TEST(CommandLineE2e, VersionPrintsTheOneVersionString) {
  for (const char* option : {"--version", "-V"}) {
    PlainRun run = RunWithoutTerminal({option});
    EXPECT_EQ(run.status, 0) << option;
    EXPECT_EQ(run.out, "talvikon " TALVIKON_VERSION "\n") << option;
    EXPECT_EQ(run.err, "") << option;
  }
}

// A help text that cannot be written is a failure, not a success.
TEST(CommandLineE2e, HelpOrVersionThatCannotBeWrittenEndsWithStatusOne) {
  for (const char* option : {"--help", "--version"}) {
    PlainRun run = RunWithoutTerminal({option}, "C=/tmp", "/dev/null", "/dev/full");
    EXPECT_EQ(run.status, 1) << option;
    EXPECT_EQ(run.err, "talvikon: cannot write to standard output\n") << option;
  }
}

TEST(CommandLineE2e, UnknownOptionsAndStrayArgumentsAreNamedWithStatusTwo) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "talvikon: unknown option '--bogus'\n"},
      {{"-q"}, "talvikon: unknown option '-q'\n"},
      {{"stray"}, "talvikon: cannot access 'stray': No such file or directory\n"},
      {{"--help", "stray"}, "talvikon: cannot access 'stray': No such file or directory\n"},
      {{"/"}, "talvikon: unexpected argument '/'\n"},
  };
  for (const auto& [arguments, message] : cases) {
    PlainRun run = RunWithoutTerminal(arguments);
    EXPECT_EQ(run.status, 2) << message;
    EXPECT_EQ(run.out, "") << message;
    EXPECT_EQ(run.err, message + kTryHelp);
  }
}

TEST(NotATerminalE2e, StandardInputNotATerminalIsRefusedWithStatusTwo) {
  // Both streams are pipes here; the message names both.
  PlainRun run = RunWithoutTerminal({});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "talvikon: standard input and standard output are not terminals (to audit without one, "
            "use --batch)\n");
}

class TerminalE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.write("DOS/FORMAT.COM", "\xE9\x00\x00");
    drive.write("GAMES/CHESS.EXE", "MZ");
  }
  e2e::Launch At(int rows, int cols) {
    e2e::Launch launch;
    launch.drives = "C=" + drive.path();
    launch.workingDirectory = work.path();
    launch.rows = rows;
    launch.cols = cols;
    return launch;
  }
  // The terminal as the operator gets it back: blank, cursor home, modes reset.
  void ExpectTerminalGivenBack(const PtyScreen& screen) {
    EXPECT_EQ(e2e::ScreenRows(screen), std::vector<std::string>(25, Row("")));
    EXPECT_EQ(screen.cursor(), (std::pair{0, 0}));
    EXPECT_EQ(e2e::ModesLeftBehind(screen), "");
  }

  e2e::TempDir drive;
  e2e::TempDir work;
};

// The other stream stays the terminal: it shows the one line of stderr and
// nothing else, and a file given as standard output stays empty.
TEST_F(TerminalE2e, AStreamThatIsNotATerminalIsNamedWithStatusTwo) {
  const std::pair<std::string, std::string> cases[] = {
      {" </dev/null",
       "talvikon: standard input is not a terminal (to audit without one, use --batch)"},
      {" >" + (work / "out.txt"),
       "talvikon: standard output is not a terminal (to audit without one, use --batch)"},
  };
  for (const auto& [redirection, message] : cases) {
    SCOPED_TRACE(redirection);
    work.write("out.txt");
    e2e::Launch launch = At(25, 80);
    launch.wrapper = {"sh", "-c", "exec \"$0\"" + redirection};
    auto screen = e2e::StartTalvikon(launch);
    EXPECT_EQ(screen->waitExit(5000), 2);
    EXPECT_EQ(screen->raw, message + "\r\n");
    EXPECT_EQ(work.read("out.txt"), "");
  }
}

TEST_F(TerminalE2e, ADumbTerminalIsRefusedLikeAnUnknownOne) {
  e2e::Launch launch = At(25, 80);
  launch.term = "dumb";
  auto screen = e2e::StartTalvikon(launch);
  EXPECT_EQ(screen->waitExit(5000), 1);
  EXPECT_EQ(screen->row(0), Row("TALVIKON: cannot use this terminal (TERM=dumb)"));
  EXPECT_EQ(screen->row(1), Row(""));
  EXPECT_EQ(screen->raw.find('\033'), std::string::npos);  // nothing drawn
}

// At 80x24 model row 3 gives way: the screen is the 80x25 one without it,
// so the existence question and the end-of-run question stand on the last row.
TEST_F(TerminalE2e, At80x24TheQuestionsStandOnTheLastRow) {
  auto run = [&](int rows) {
    work.write("TALVIKON.TK!", "an older listing\r\n");
    auto screen = e2e::StartTalvikon(At(rows, 80));
    const int last = rows - 1;
    std::vector<std::vector<std::string>> screens;
    EXPECT_TRUE(screen->waitForText(e2e::kDrivePrompt) && screen->settle());
    screens.push_back(e2e::ScreenRows(*screen, rows));
    screen->type("c\r\r\rLab\r\r");
    const std::string question = " 'TALVIKON.TK!' already exists. Overwrite, Append, Fail?";
    EXPECT_TRUE(e2e::WaitForPrompt(*screen, last, question)) << screen->row(last);
    screens.push_back(e2e::ScreenRows(*screen, rows));
    screen->type("o");
    EXPECT_TRUE(e2e::WaitForPrompt(*screen, last, std::string(" ") + e2e::kRunAgain))
        << screen->row(last);
    screens.push_back(e2e::ScreenRows(*screen, rows));
    screen->type("n");
    EXPECT_EQ(screen->waitExit(5000), 0);
    // The elapsed time and the free space of the host's disk change between runs.
    static const std::regex elapsed(R"(Analysis ran for \d+\.\d\d seconds)");
    static const std::regex bigFigure(R"(\d{6,})");
    for (auto& rowsOfScreen : screens) {
      for (std::string& row : rowsOfScreen) {
        row = std::regex_replace(row, elapsed, "Analysis ran for d.dd seconds");
        row = std::regex_replace(row, bigFigure, "N");
      }
    }
    return screens;
  };
  std::vector<std::vector<std::string>> full = run(25);
  std::vector<std::vector<std::string>> short24 = run(24);
  ASSERT_EQ(full.size(), short24.size());
  for (size_t i = 0; i < full.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(full[i][3], Row(""));
    std::vector<std::string> expected = full[i];
    expected.erase(expected.begin() + 3);
    EXPECT_EQ(short24[i], expected);
  }
}

TEST_F(TerminalE2e, StartedBelow80x24TheNoticeStandsUntilTheTerminalGrows) {
  auto screen = e2e::StartTalvikon(At(20, 60));
  // One line of notice, wrapped at the terminal's 60 columns.
  const std::string text = "TALVIKON needs a terminal of at least 80x24; this one is 60x20";
  std::vector<std::string> notice(20, Row("", 60));
  notice[0] = text.substr(0, 60);
  notice[1] = Row(text.substr(60), 60);
  ASSERT_TRUE(screen->waitForRow(1, notice[1]) && screen->settle()) << screen->row(1);
  EXPECT_EQ(e2e::ScreenRows(*screen, 20), notice);
  EXPECT_FALSE(screen->cursorVisible);
  screen->resize(25, 80);
  ASSERT_TRUE(e2e::WaitForDrivePrompt(*screen));
  EXPECT_EQ(screen->row(0),
            Row(" TALVIKON! Ver 1.02P,    Inventory of the programs on PC and DOS disks"));
  EXPECT_EQ(screen->row(3), Row(""));
  EXPECT_EQ(screen->row(7), Row(" -----   ---------    ---------    ----------    -------"));
  EXPECT_EQ(screen->cell(24, 79).bg, 7);  // the StatusLine
  EXPECT_EQ(screen->cursor(), (std::pair{4, 46}));
  EXPECT_TRUE(screen->cursorVisible);
}

TEST_F(TerminalE2e, SigquitAtAPromptGivesTheTerminalBack) {
  auto screen = e2e::StartTalvikon(At(25, 80));
  ASSERT_TRUE(e2e::WaitForDrivePrompt(*screen));
  screen->type("\x1c");  // Ctrl-\ as the terminal sends it
  EXPECT_EQ(screen->waitExit(5000), 128 + SIGQUIT);
  ExpectTerminalGivenBack(*screen);
  EXPECT_FALSE(work.exists("core"));
}

// TERM=screen (and tmux) lack kent, so keypad Enter arrives as Esc O M.
TEST_F(TerminalE2e, KeypadEnterUnderTermScreenAcceptsTheField) {
  e2e::Launch launch = At(25, 80);
  launch.term = "screen";
  auto screen = e2e::StartTalvikon(launch);
  ASSERT_TRUE(e2e::WaitForDrivePrompt(*screen));
  screen->type("c");
  ASSERT_TRUE(screen->waitForRow(4, " Analyse which drive [all local hard disks]: [c]"));
  ASSERT_TRUE(screen->settle());
  screen->key(VTERM_KEY_KP_ENTER);
  EXPECT_TRUE(e2e::WaitForPrompt(*screen, 5, e2e::kDisplayPrompt));
  EXPECT_EQ(screen->row(4), Row(" Analyse which drive [all local hard disks]:  C: "));
  EXPECT_EQ(screen->bells, 0);
}

// Esc and a character at once is Alt with that key: character 0 and a scan
// code, which a field refuses with the bell, keeping its text.
TEST_F(TerminalE2e, AltWithAKeyInAFieldRingsTheBellAndKeepsTheText) {
  auto screen = e2e::StartTalvikon(At(25, 80));
  ASSERT_TRUE(e2e::WaitForDrivePrompt(*screen));
  screen->type("c\r\r\rLab");
  ASSERT_TRUE(screen->waitForText("[Lab_") && screen->settle());
  const std::string before = screen->row(7);
  screen->type("\033a");
  ASSERT_TRUE(screen->waitFor([&] { return screen->bells == 1; }));
  ASSERT_TRUE(screen->settle());
  EXPECT_EQ(screen->row(7), before);
  screen->type("\r");  // the field goes on as it stood
  EXPECT_TRUE(e2e::WaitForPrompt(*screen, 8, e2e::kOutputPrompt));
  EXPECT_EQ(screen->row(7), Row(" Machine Identification:  Lab" + std::string(28, ' ')));
}

// The README's example session, key for key, all typed ahead at once: the
// answers arrive in order, none rings the bell, and the N typed before the
// scan ends the program at the end-of-run question.
TEST_F(TerminalE2e, TheReadmeSessionTypedAheadRunsToItsEnd) {
  auto screen = e2e::StartTalvikon(At(25, 80));
  ASSERT_TRUE(e2e::WaitForDrivePrompt(*screen));
  screen->type(
      "\r\x7f"
      "A\r\rFront desk PC\r\rn");
  EXPECT_EQ(screen->waitExit(10000), 0);
  EXPECT_EQ(screen->bells, 0);
  ExpectTerminalGivenBack(*screen);
  const std::string listing = work.read("TALVIKON.TK!");
  EXPECT_NE(listing.find("\t\tAudit of Machine Id: Front desk PC\r\n"), std::string::npos);
  EXPECT_NE(listing.find("CHESS    EXE        2"), std::string::npos);
}

// The README's way to audit a Wine prefix: its drive_c as C:. Mapping the
// home directory instead finds nothing, since ~/.wine is hidden and hidden
// directories are not entered.
TEST_F(TerminalE2e, AWinePrefixIsAuditedThroughItsDriveC) {
  e2e::TempDir home;
  home.write(".wine/drive_c/windows/notepad.exe", "MZ");
  home.write(".wine/drive_c/Program Files/Tool/tool.exe", "MZ");
  auto programLines = [&](const std::string& root) {
    e2e::Launch launch = At(25, 80);
    launch.drives = "C=" + root;
    std::filesystem::remove(work / "TALVIKON.TK!");
    e2e::AuditResult result = e2e::RunAudit(launch, e2e::Answers{});
    EXPECT_TRUE(result.reachedEnd) << root;
    std::vector<std::string> lines;
    for (const std::string& line : e2e::ListingLines(result.listing))
      if (e2e::IsEntryLine(line)) lines.push_back(line.substr(0, 21) + line.substr(50));
    return lines;
  };
  EXPECT_EQ(programLines(home.path()), std::vector<std::string>{});
  const std::vector<std::string> expected = {
      "TOOL     EXE        2C:\\PROGRA~1\\TOOL\\",
      "NOTEPAD  EXE        2C:\\WINDOWS\\",
  };
  EXPECT_EQ(programLines(home / ".wine/drive_c"), expected);
}

// Entries that parse but name no directory are each named on standard error
// before the screen opens, and once more after the terminal is given back.
TEST_F(TerminalE2e, DriveMapEntriesWithoutTheirDirectoryAreWarnedAbout) {
  drive.write("PLAIN.TXT", "not a directory");
  const std::string missing = "C=" + drive.path() + ":D=" + drive.path();
  const std::string plain = "E=" + (drive / "PLAIN.TXT");
  const std::string blank = "F=" + drive.path() + " ,remote";
  const std::string drives = missing + ";" + plain + ";" + blank + ";G=" + drive.path();
  const std::vector<std::string> warnings = {
      "TALVIKON_DRIVES: warning: entry \"" + missing + "\": \"" + missing.substr(2) +
          "\": No such file or directory; drive C: is invalid",
      "TALVIKON_DRIVES: warning: entry \"" + plain + "\": \"" + plain.substr(2) +
          "\": not a directory, nor a FAT, partitioned or ISO 9660 disk image; drive E: is invalid",
      "TALVIKON_DRIVES: warning: entry \"" + blank + "\": \"" + drive.path() +
          " \": No such file or directory; drive F: is invalid",
  };
  PlainRun run = RunWithoutTerminal({}, drives);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, warnings[0] + "\n" + warnings[1] + "\n" + warnings[2] + "\n" +
                         "talvikon: standard input and standard output are not terminals (to audit "
                         "without one, use --batch)\n");

  e2e::Launch launch = At(25, 200);  // wide enough for each warning on one row
  launch.drives = drives;
  auto screen = e2e::StartTalvikon(launch);
  ASSERT_TRUE(screen->waitForText(e2e::kDrivePrompt) && screen->settle());
  EXPECT_EQ(screen->raw.rfind(warnings[0] + "\r\n" + warnings[1], 0), 0u);
  EXPECT_NE(screen->text().find(" G:  "), std::string::npos);  // the good entry is a drive
  screen->signal(SIGINT);
  EXPECT_EQ(screen->waitExit(5000), 128 + SIGINT);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(screen->row(i), Row(warnings[i], 200)) << i;
  EXPECT_EQ(screen->row(3), Row("", 200));
}

}  // namespace
