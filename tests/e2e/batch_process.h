// Runs of the talvikon binary without a terminal, for the tests of what it
// writes: standard input from /dev/null, standard output to a file, a device
// or a pipe nobody reads, standard error to a file, in a working directory,
// perhaps under a wrapper command; started and waited for in one call, or
// started and finished apart so that the test can act in between.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"

namespace e2e {

struct BatchLaunch {
  std::vector<std::string> arguments;
  std::string workingDirectory;
  std::vector<std::string> wrapper;  // a command that runs the program given after it
  std::string standardOutput;        // a file or device; "" for a file read back
  bool outputToClosedPipe = false;   // standard output a pipe whose reader has gone
  bool outputClosed = false;         // no standard output at all (>&-)
};

struct BatchOutcome {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;  // standard output, when it went to a file read back
  std::string err;
};

struct BatchProcess {
  pid_t pid = -1;
  std::string outPath, errPath;
};

inline BatchProcess StartBatch(const BatchLaunch& launch) {
  BatchProcess process;
  process.outPath = launch.workingDirectory + "/.stdout";
  process.errPath = launch.workingDirectory + "/.stderr";
  std::string out = launch.standardOutput.empty() ? process.outPath : launch.standardOutput;
  int pipeEnds[2] = {-1, -1};
  if (launch.outputToClosedPipe && pipe(pipeEnds) != 0) return process;
  process.pid = fork();
  if (process.pid == 0) {
    if (chdir(launch.workingDirectory.c_str()) != 0) _exit(126);
    int in = open("/dev/null", O_RDONLY);
    int outFd = launch.outputToClosedPipe ? pipeEnds[1]
                                          : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int errFd = open(process.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (launch.outputToClosedPipe) close(pipeEnds[0]);
    dup2(in, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    if (launch.outputClosed) close(1);
    // The test's own ignored SIGPIPE must not be the program's.
    signal(SIGPIPE, SIG_DFL);
    std::vector<std::string> words = launch.wrapper;
    words.push_back(TALVIKON_BINARY);
    words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    unsetenv("TALVIKON_DRIVES");
    setenv("TZ", "UTC", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (launch.outputToClosedPipe) {
    close(pipeEnds[0]);  // nobody will read what the program writes there
    close(pipeEnds[1]);
  }
  return process;
}

inline BatchOutcome FinishBatch(const BatchProcess& process) {
  BatchOutcome outcome;
  int status = 0;
  if (process.pid <= 0 || waitpid(process.pid, &status, 0) != process.pid) return outcome;
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream out(process.outPath, std::ios::binary), err(process.errPath, std::ios::binary);
  outcome.out.assign(std::istreambuf_iterator<char>(out), {});
  outcome.err.assign(std::istreambuf_iterator<char>(err), {});
  return outcome;
}

inline BatchOutcome RunBatch(const BatchLaunch& launch) { return FinishBatch(StartBatch(launch)); }

// Milliseconds from now until the process has ended (left to be waited
// for), or -1 when it has not ended within limitMs (it is then killed).
inline long MillisUntilEnd(pid_t pid, long limitMs) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count());
    }
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(limitMs)) {
      kill(pid, SIGKILL);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The rows of a CSV file as Python's csv module reads them (strict RFC 4180
// quoting), each of `fields` fields, the file valid UTF-8 with no control
// character but the CR LF that end rows (fixtures/csv_check.py); -1 when it
// is not such a file (the reason on standard error), or Python is missing.
inline int PythonCsvRows(const std::string& path, int fields) {
  std::string command = std::string("python3 '") + TALVIKON_SOURCE_DIR +
                        "/tests/e2e/fixtures/csv_check.py' '" + path + "' " +
                        std::to_string(fields);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  int rows = -1;
  if (std::fscanf(pipe, "%d", &rows) != 1) rows = -1;
  return pclose(pipe) == 0 ? rows : -1;
}

}  // namespace e2e
