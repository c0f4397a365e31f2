// Access refusals give DOS error 5. Root passes every permission check, so
// the cases run in a child process that has dropped to nobody (65534).
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "common/skip.h"
#include "dos_test_tree.h"

namespace {

// Shares the child's exit status with the DOS error numbers, so it must fit in eight bits and
// differ from the access-denied number the test expects.
constexpr int kCannotDrop = 200;

class FilePermission : public DosTree {
 protected:
  // The DOS error number that check() leaves in a child running as nobody
  // (or kCannotDrop).
  template <typename Check>
  int ErrorAsNobody(Check check) {
    // Each check gets its own child, so the test process keeps its root identity for the cases
    // that follow and for TearDown.
    pid_t child = ::fork();
    if (child == 0) {
      // The user id goes last: once it is no longer 0 the process may not change its groups.
      // Supplementary groups are emptied because one of them could still grant access.
      if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
          ::setresuid(65534, 65534, 65534) != 0)
        ::_exit(kCannotDrop);
      // The fork copies the parent's errorNumber; clearing it makes a check that is not refused
      // exit with 0 instead of a stale error.
      errorNumber = 0;
      check();
      ::_exit(errorNumber);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal yields -1, which equals neither a DOS error nor kCannotDrop.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void SetUp() override {
    DosTree::SetUp();
    if (::geteuid() != 0) SKIP_OR_FAIL("needs root to make files of another user");
    // Others may enter and list the root but not write to it, so creating NEW.TK! is refused by
    // the directory's mode.
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
    MakeDir("closed");
    MakeFile("closed/inside.zip");
    ASSERT_EQ(::chmod(Path("closed").c_str(), 0), 0);
    MakeFile("theirs.tk!", "listing");
    ASSERT_EQ(::chmod(Path("theirs.tk!").c_str(), 0644), 0);
  }
  void TearDown() override {
    ::chmod(Path("closed").c_str(), 0755);
    DosTree::TearDown();
  }
};

TEST_F(FilePermission, RefusalsAreAccessDenied) {
  struct {
    const char* what;
    void (*check)();
  } const cases[] = {
      {"search an unreadable directory",
       [] {
         FindRecord record;
         DosFindFirst("C:\\CLOSED\\*.*", 0xFF, &record);
       }},
      {"open a file in it", [] { DosOpenFile("C:\\CLOSED\\INSIDE.ZIP", "rb"); }},
      {"overwrite another user's file", [] { DosOpenFile("C:\\THEIRS.TK!", "wb"); }},
      {"create in a directory of another user", [] { DosOpenFile("C:\\NEW.TK!", "wb"); }},
  };
  for (const auto& c : cases) {
    int error = ErrorAsNobody(c.check);
    if (error == kCannotDrop) SKIP_OR_FAIL("cannot drop to uid 65534 here");
    EXPECT_EQ(error, kDosErrAccessDenied) << c.what;
  }
}

}  // namespace
