// Running the built programs in the estate's end-to-end tests: a command in a
// directory, in a bare environment (env -i, UTC, no standard input), with its
// exit status and what it wrote on each stream.
#pragma once
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/skip.h"
#include "e2e_support.h"

namespace estate_test {

struct Ran {
  int status = -1;
  std::string out, err;
};

// A word for the shell, quoted.
inline std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline Ran RunIn(const e2e::TempDir& dir, const std::vector<std::string>& argv) {
  std::string line = "cd " + Quoted(dir.path()) +
                     " && env -i PATH=/usr/bin:/bin TZ=UTC HOME=" + Quoted(dir.path());
  for (const std::string& arg : argv) line += " " + Quoted(arg);
  line += " >.stdout 2>.stderr </dev/null";
  Ran ran;
  int status = std::system(line.c_str());
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ran.out = dir.read(".stdout");
  ran.err = dir.read(".stderr");
  return ran;
}

inline Ran Report(const e2e::TempDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), TALVIKON_REPORT_BINARY);
  return RunIn(dir, args);
}

// The lines of a text, without their ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// A tool on the PATH, or "": a test skips without it, and fails under CI.
inline std::string FindTool(const std::vector<std::string>& names) {
  for (const std::string& name : names)
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin", "/snap/bin"}) {
      std::string path = std::string(dir) + "/" + name;
      if (access(path.c_str(), X_OK) == 0) return path;
    }
  return "";
}

}  // namespace estate_test

// Skips the test when the tool is missing, or fails it under CI=true.
#define REQUIRE_TOOL(path, name)               \
  do {                                         \
    if (!(path).empty()) break;                \
    SKIP_OR_FAIL(name << " is not installed"); \
  } while (0)
