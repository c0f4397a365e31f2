// Helpers for end-to-end tests of the talvikon binary in a pseudo-terminal:
// a temporary directory tree, starting the program on chosen drives in a
// chosen working directory, and answering the five prompts of a run.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "common/scratch.h"
#include "pty_screen.hpp"

namespace e2e {

// The tests' rows fit the paths of this length: /tmp/talvikon-e2e-XXXXXX.
class TempDir : public test::TempDir {
 public:
  TempDir() : test::TempDir("talvikon-e2e") {}
};

// The four files the archive tests pack: two programs of known sizes, a
// batch file and a text.
inline void WriteArchiveSources(const TempDir& dir) {
  dir.write("SETUP.EXE", std::string(23528, 'x'));
  dir.write("README.TXT", "read me\r\n");
  dir.write("INSTALL.BAT", "@echo off\r\n");
  dir.write("EDIT.COM", std::string(17433, 'c'));
}

using test::ShellInUtc;

// Sets an entry's modification time (UTC; the program runs with TZ=UTC),
// on the entry itself rather than a link's target. False when it fails.
inline bool SetEntryTime(const std::string& path, int year, int month, int day, int hour,
                         int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  timespec times[2] = {{timegm(&tm), 0}, {timegm(&tm), 0}};
  return utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

struct Launch {
  std::string drives;                                    // TALVIKON_DRIVES, e.g. "C=/tmp/x"
  std::string workingDirectory;                          // where the listing lands
  std::vector<std::pair<std::string, std::string>> env;  // more variables (NO_COLOR...)
  int rows = 25;
  int cols = 80;
  std::string term = "xterm-256color";
  bool unprivileged = false;                // not as root (nobody), so permissions count
  std::vector<std::string> wrapper = {};    // a command that runs the program given after it
  std::string timeZone = "UTC";             // TZ of the program
  std::vector<std::string> arguments = {};  // the program's own command line
};

// The program as nobody can run it: the build may lie under a home
// directory that only its owner may enter (root's, mode 700), so a copy in
// a directory of mode 755 is run instead, with its container reader beside
// it, made once per test process.
inline const std::string& BinaryForEveryone() {
  static TempDir dir;
  static const std::string copy = [] {
    std::string path = dir / "talvikon";
    std::string reader = dir / "talvikon-reader";
    std::filesystem::copy_file(TALVIKON_BINARY, path);
    if (*TALVIKON_READER) std::filesystem::copy_file(TALVIKON_READER, reader);
    if (chmod(dir.path().c_str(), 0755) != 0 || chmod(path.c_str(), 0755) != 0 ||
        (*TALVIKON_READER && chmod(reader.c_str(), 0755) != 0))
      throw std::runtime_error("cannot make " + path + " reachable for every user");
    return path;
  }();
  return copy;
}

inline std::unique_ptr<PtyScreen> StartTalvikon(const Launch& launch) {
  PtyOptions options;
  options.argv = launch.wrapper;
  bool asNobody = launch.unprivileged && geteuid() == 0;
  options.argv.push_back(asNobody ? BinaryForEveryone() : TALVIKON_BINARY);
  options.argv.insert(options.argv.end(), launch.arguments.begin(), launch.arguments.end());
  options.env = launch.env;
  options.env.emplace_back("TALVIKON_DRIVES", launch.drives);
  options.env.emplace_back("TZ", launch.timeZone);
  options.workingDirectory = launch.workingDirectory;
  options.rows = launch.rows;
  options.cols = launch.cols;
  options.term = launch.term;
  options.unprivileged = launch.unprivileged;
  return std::make_unique<PtyScreen>(options);
}

constexpr int kDrivePromptRow = 4;
constexpr char kDrivePrompt[] = "Analyse which drive [all local hard disks]:";
constexpr char kDisplayPrompt[] = "Display [A]ll, [P]rograms, [D]irectories or [N]one?:";
constexpr char kExplodePrompt[] = "Explode through archives (ZIP,ARC,PAK)? (Y/N):";
constexpr char kMachinePrompt[] = "Machine Identification:";
constexpr char kOutputPrompt[] = "Output file name:";
constexpr char kRunAgain[] = "End of run - run again? (Y/N)";

// Text padded with blanks (or cut) to a whole screen row.
inline std::string Row(std::string text, size_t width = 80) {
  text.resize(width, ' ');
  return text;
}

// Waits until the text is on the row and the program waits for a key.
inline bool WaitForPrompt(PtyScreen& screen, int row, const std::string& text,
                          int timeoutMs = 5000) {
  return screen.waitForRow(row, text, timeoutMs) && screen.settle();
}

// The drive prompt of a new run, its field still empty.
inline bool WaitForDrivePrompt(PtyScreen& screen, int timeoutMs = 5000) {
  const std::string fresh = Row(std::string(" ") + kDrivePrompt + " [_]");
  return screen.waitFor([&] { return screen.row(kDrivePromptRow) == fresh; }, timeoutMs) &&
         screen.settle();
}

// Answers to the five prompts; an empty answer takes the one offered.
struct Answers {
  std::string drive;
  std::string displayMode;
  std::string explode;
  std::string machineId = "LAB PC";
  std::string outputName;
};

// From the drive prompt to the run-again question at the end of the run. An
// answer replaces the offered text, which Backspace removes first (Esc would
// need a pause before the next key).
inline bool AnswerPrompts(PtyScreen& screen, const Answers& answers, int scanTimeoutMs = 10000) {
  struct Step {
    const std::string* answer;
    size_t offeredLength;
    int nextRow;
    const char* nextPrompt;
  };
  const Step steps[] = {
      {&answers.drive, 0, 5, kDisplayPrompt},
      {&answers.displayMode, 1, 6, kExplodePrompt},
      {&answers.explode, 1, 7, kMachinePrompt},
      {&answers.machineId, 0, 8, kOutputPrompt},
      {&answers.outputName, sizeof "TALVIKON.TK!" - 1, 24, kRunAgain},
  };
  if (!WaitForDrivePrompt(screen)) return false;
  for (const Step& step : steps) {
    std::string keys = step.answer->empty() ? "" : std::string(step.offeredLength, '\x7f');
    screen.type(keys + *step.answer + "\r");
    int timeout = step.nextRow == 24 ? scanTimeoutMs : 5000;
    if (!WaitForPrompt(screen, step.nextRow, step.nextPrompt, timeout)) return false;
  }
  return true;
}

// Every row of the screen, top to bottom.
inline std::vector<std::string> ScreenRows(const PtyScreen& screen, int rows = 25) {
  std::vector<std::string> out;
  for (int r = 0; r < rows; ++r) out.push_back(screen.row(r));
  return out;
}

// The terminal modes the program left on after it ended, named; "" when the
// alternate screen is left, the cursor visible and the keypad mode off.
inline std::string ModesLeftBehind(const PtyScreen& screen) {
  std::string left;
  if (screen.altScreen) left += "alternate screen; ";
  if (!screen.cursorVisible) left += "hidden cursor; ";
  if (screen.keypadModeOn()) left += "keypad mode; ";
  return left;
}

// A ScanWindow row: the text in the frame's interior.
inline std::string WindowRow(const std::string& text) {
  std::string interior = " " + text;
  interior.resize(78, ' ');
  return "\u2551" + interior + "\u2551";
}

// The listing's lines without their CR LF; a last line that lacks one is kept
// as it stands, and a bare LF stays inside its line.
inline std::vector<std::string> ListingLines(const std::string& listing) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(listing.substr(start));
      break;
    }
    lines.push_back(listing.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// A ProgramLine (attribute letters) or a MemberLine ("????  >"), whole.
inline bool IsEntryLine(const std::string& line) {
  static const std::regex entry(
      R"(.{8} .{3} [ \d]{7}\d+  .{8}  .{6}  ([r-][h-][s-][a-]     |\?{4}  >  )[A-Z]:\\.*)");
  return std::regex_match(line, entry);
}

// Waits until the process is stopped by SIGSTOP (state T in /proc).
inline bool WaitStopped(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  for (int tries = 0; tries < 5000; ++tries) {
    std::ifstream stat(path);
    std::string line;
    std::getline(stat, line);
    size_t paren = line.rfind(')');
    if (paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'T')
      return true;
    usleep(1000);
  }
  return false;
}

// One whole run through the five prompts to the run-again question, which is
// answered N.
struct AuditResult {
  bool reachedEnd = false;                 // the run-again question came
  std::vector<std::string> rows;           // the screen at that question
  std::vector<std::string> rowsAfterExit;  // the terminal the program left behind
  int exitStatus = -1;
  std::string listing;
  std::string terminalBytes;  // everything the program wrote to the terminal
};

inline AuditResult RunAudit(const Launch& launch, const Answers& answers,
                            int scanTimeoutMs = 60000) {
  AuditResult result;
  auto screen = StartTalvikon(launch);
  result.reachedEnd = AnswerPrompts(*screen, answers, scanTimeoutMs);
  result.rows = ScreenRows(*screen);
  if (result.reachedEnd) {
    screen->type("n");
    result.exitStatus = screen->waitExit(10000);
    result.rowsAfterExit = ScreenRows(*screen);
  }
  result.terminalBytes = screen->raw;
  std::string name = answers.outputName.empty() ? "TALVIKON.TK!" : answers.outputName;
  std::ifstream in(launch.workingDirectory + "/" + name, std::ios::binary);
  result.listing.assign(std::istreambuf_iterator<char>(in), {});
  return result;
}

}  // namespace e2e
