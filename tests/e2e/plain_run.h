// Starting the built program without a pseudo-terminal: standard input from
// a file, standard output and errors caught, for the end-to-end tests of
// the command line and of the terminal checks.
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace e2e {

// What the program did when started without a pseudo-terminal.
struct PlainRun {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

inline std::string ReadAll(int fd) {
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
inline PlainRun RunWithoutTerminal(const std::vector<std::string>& arguments,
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

}  // namespace e2e
