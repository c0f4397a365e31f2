// What the tests that make fixtures with real tools share: a temporary
// directory removed with everything in it, shell commands run in it the way
// every fixture is made (in UTC, mtools' checks off, the sbin tools on the
// path, no standard input), and whether a tool is installed. Used by the
// tests under tests/; tests/common/fixture_env.sh is the shell scripts' (the
// benchmarks, the fuzz run, the install test).
#pragma once
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace test {

// A directory under /tmp, removed with everything in it when it goes, even
// one whose test took its own permissions away.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "talvikon-test") {
    std::string name = "/tmp/" + prefix + "-XXXXXX";
    if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed for " + name);
    path_ = name;
  }
  ~TempDir() {
    Reopen(path_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }
  // Writes a file, making the directories on its way.
  void write(const std::string& relative, const std::string& bytes = "") const {
    std::filesystem::path file = path_ + "/" + relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
  void mkdir(const std::string& relative) const {
    std::filesystem::create_directories(path_ + "/" + relative);
  }
  bool exists(const std::string& relative) const {
    return std::filesystem::exists(path_ + "/" + relative);
  }
  std::string read(const std::string& relative) const {
    std::ifstream in(path_ + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  // Gives the owner back every directory below dir, so that all of it goes.
  static void Reopen(const std::filesystem::path& dir) {
    std::error_code ignored;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    for (const auto& entry : std::filesystem::directory_iterator(dir, ignored))
      if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) Reopen(entry.path());
  }

  std::string path_;
};

// The start of every fixture command: zip, arc, touch, Python and mtools
// take local times, and the fixtures must not move with the test's zone.
inline std::string FixtureShell(const std::string& dir) {
  return "cd '" + dir + "' && export TZ=UTC MTOOLS_SKIP_CHECK=1 PATH=$PATH:/usr/sbin:/sbin && ";
}

// Runs a shell command chain in dir as fixtures are made, standard output
// dropped (and standard error too when quiet). True when the chain succeeded.
inline bool ShellInUtc(const std::string& dir, const std::string& command, bool quiet = false) {
  std::string line =
      FixtureShell(dir) + "{ " + command + "; } </dev/null >/dev/null" + (quiet ? " 2>&1" : "");
  return std::system(line.c_str()) == 0;
}

// Standard output of a command chain run in dir as fixtures are made; ok
// (when given) says whether the chain succeeded.
inline std::string ShellOutput(const std::string& dir, const std::string& command,
                               bool* ok = nullptr) {
  std::string line = FixtureShell(dir) + "{ " + command + "; } </dev/null";
  std::string out;
  std::FILE* pipe = ::popen(line.c_str(), "r");
  char chunk[4096];
  for (size_t got; pipe && (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
    out.append(chunk, got);
  int status = pipe ? ::pclose(pipe) : -1;
  if (ok) *ok = status == 0;
  return out;
}

// Whether a tool is installed, or every one of tools separated by blanks,
// the sbin tools (mkfs.fat, sfdisk) included.
inline bool HaveTool(const std::string& tools) {
  std::string check = "PATH=$PATH:/usr/sbin:/sbin; for t in " + tools +
                      "; do command -v \"$t\" >/dev/null 2>&1 || exit 1; done";
  return std::system(check.c_str()) == 0;
}

}  // namespace test
