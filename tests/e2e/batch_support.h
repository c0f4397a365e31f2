// Running the built program without a terminal, as scripts and cron jobs
// do: its exit status and what it wrote, standard error on a pseudo-terminal
// when asked; and the local time as date(1) gives it, to bound the times the
// program records. Used by the end-to-end tests of runs without the screen.
#pragma once
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"

namespace e2e {

struct Outcome {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error, or what the terminal on it received
};

struct Streams {
  bool errorOnTerminal = false;  // standard error is a pseudo-terminal of errorColumns
  int errorColumns = 80;
  bool newSession = false;    // setsid: no controlling terminal at all
  bool unprivileged = false;  // as nobody when run as root, so that permissions count
  std::string timeZone = "UTC";
  std::vector<std::pair<std::string, std::string>> env = {};  // more variables
};

inline std::string ReadWhole(int fd) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

// Runs talvikon with the arguments in directory work, standard input from
// /dev/null, standard output and (unless on a terminal) standard error to
// files; returns its exit status and what it wrote.
inline Outcome RunTalvikon(const std::vector<std::string>& arguments, const e2e::TempDir& work,
                           const Streams& streams = {}) {
  std::string outPath = work / ".stdout", errPath = work / ".stderr";
  int master = -1, slave = -1;
  if (streams.errorOnTerminal) {
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = static_cast<unsigned short>(streams.errorColumns);
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return {};
  }
  pid_t pid = fork();
  if (pid == 0) {
    if (streams.newSession) setsid();
    if (chdir(work.path().c_str()) != 0) _exit(126);
    int in = open("/dev/null", O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err =
        streams.errorOnTerminal ? slave : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (master >= 0) close(master);
    if (streams.unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
      _exit(125);
    std::vector<char*> argv = {const_cast<char*>(TALVIKON_BINARY)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    unsetenv("TALVIKON_DRIVES");
    setenv("TZ", streams.timeZone.c_str(), 1);
    for (const auto& [name, value] : streams.env) setenv(name.c_str(), value.c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    execv(TALVIKON_BINARY, argv.data());
    _exit(127);
  }
  Outcome outcome;
  if (streams.errorOnTerminal) {
    close(slave);
    outcome.err = ReadWhole(master);  // ends with EIO once the program has closed the terminal
    close(master);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.out = work.read(".stdout");
  if (!streams.errorOnTerminal) outcome.err = work.read(".stderr");
  return outcome;
}

// The local time now with the zone's offset, in zone tz, as date(1) gives
// it: 2026-12-25T02:15:00+01:00.
inline std::string DateNow(const std::string& tz) {
  std::string command = "TZ='" + tz + "' date -Iseconds";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "";
  char text[64] = "";
  if (!std::fgets(text, sizeof text, pipe)) text[0] = '\0';
  ::pclose(pipe);
  std::string now = text;
  if (!now.empty() && now.back() == '\n') now.pop_back();
  return now;
}

}  // namespace e2e
