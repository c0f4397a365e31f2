// A termination signal while the program waits on something that does not
// come: a listing write blocked on a fifo nobody reads, a container reader
// that is stopped. The run ends by the signal within a fraction of a
// second, the terminal given back and the listing in whole lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "batch_process.h"
#include "common/skip.h"
#include "e2e_support.h"

namespace {

// What the process waits in inside the kernel ("pipe_write", "do_sys_poll").
std::string WaitChannel(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/wchan");
  std::string channel;
  std::getline(in, channel);
  return channel;
}

bool WaitForChannel(pid_t pid, const std::string& part, int timeoutMs = 10000) {
  for (int waited = 0; waited < timeoutMs; waited += 5) {
    if (WaitChannel(pid).find(part) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The first child of a process, 0 for none.
pid_t ChildOf(pid_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
  std::ifstream in(path);
  pid_t child = 0;
  in >> child;
  return child;
}

// A process that is gone, or only waits to be reaped.
bool Gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  size_t paren = line.rfind(')');
  return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z';
}

class SignalWaitsE2e : public ::testing::Test {
 protected:
  e2e::TempDir drive, work;
};

// The fifo takes 64 KiB and then nothing: the next listing write blocks
// until SIGTERM, which ends the run with its own status at once.
TEST_F(SignalWaitsE2e, AWriteBlockedOnAFifoGivesWayToSigterm) {
  for (int f = 0; f < 2000; ++f) drive.write("D/F" + std::to_string(f) + ".COM");
  const std::string fifo = work / "PIPE.TK!";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  int held = open(fifo.c_str(), O_RDWR);  // a reader that never reads
  ASSERT_GE(held, 0);
  for (bool batch : {true, false}) {
    SCOPED_TRACE(batch ? "batch" : "screen");
    long took = -1;
    int status = -1;
    std::string modes;
    if (batch) {
      e2e::BatchLaunch launch;
      launch.arguments = {"--batch", "--drives=C=" + drive.path(), "--id", "LAB PC", "--output",
                          "PIPE.TK!"};
      launch.workingDirectory = work.path();
      e2e::BatchProcess process = e2e::StartBatch(launch);
      ASSERT_TRUE(WaitForChannel(process.pid, "pipe_write")) << WaitChannel(process.pid);
      kill(process.pid, SIGTERM);
      took = e2e::MillisUntilEnd(process.pid, 5000);
      status = e2e::FinishBatch(process).status;
    } else {
      e2e::Launch launch;
      launch.drives = "C=" + drive.path();
      launch.workingDirectory = work.path();
      auto screen = e2e::StartTalvikon(launch);
      ASSERT_TRUE(e2e::WaitForDrivePrompt(*screen));
      screen->type("c\r\r\rLAB PC\r" + std::string(12, '\x7f') + "PIPE.TK!\r");
      ASSERT_TRUE(WaitForChannel(screen->pid(), "pipe_write")) << WaitChannel(screen->pid());
      auto start = std::chrono::steady_clock::now();
      screen->signal(SIGTERM);
      status = screen->waitExit(5000);
      took = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now() - start)
                 .count();
      modes = e2e::ModesLeftBehind(*screen);
    }
    EXPECT_EQ(status, 128 + SIGTERM);
    EXPECT_GE(took, 0);
    EXPECT_LT(took, 1000);
    EXPECT_EQ(modes, "");
    // Whatever the fifo took ends at a line end.
    char buffer[65536];
    std::string taken;
    fcntl(held, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = read(held, buffer, sizeof buffer)) > 0;) taken.append(buffer, n);
    ASSERT_FALSE(taken.empty());
    EXPECT_TRUE(taken.ends_with("\r\n"));
    fcntl(held, F_SETFL, 0);
  }
  close(held);
}

// The reader process of a container, stopped while the program waits for
// its answer (whose own timeout is two minutes): SIGTERM, or Ctrl-C on the
// terminal, ends the run at once, and the reader with it.
TEST_F(SignalWaitsE2e, AStoppedContainerReaderGivesWayToSigtermAndCtrlC) {
  const std::string built = TALVIKON_CONTAINER_LIBRARIES;
  if (built.find(" libqcow") == std::string::npos) SKIP_WITHOUT_LIBRARY("libqcow");
  for (int f = 0; f < 20; ++f) drive.write("DOS/P" + std::to_string(f) + ".EXE", "MZ");
  if (!e2e::ShellInUtc(work.path(),
                       "truncate -s 8M disk.img && echo 'start=2048, type=6' | sfdisk -q disk.img "
                       "&& mkfs.fat -F 16 -s 2 --offset 2048 disk.img 7168 && mcopy -s -i "
                       "disk.img@@1048576 '" +
                           drive.path() +
                           "'/* ::/ && qemu-img convert -O qcow2 disk.img disk.qcow2",
                       true))
    SKIP_OR_FAIL("sfdisk, mkfs.fat, mtools or qemu-img missing");
  for (bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "Ctrl-C" : "SIGTERM");
    e2e::Launch launch;
    launch.drives = "C=" + work / "disk.qcow2";
    launch.workingDirectory = work.path();
    auto screen = e2e::StartTalvikon(launch);
    ASSERT_TRUE(e2e::WaitForDrivePrompt(*screen));
    pid_t reader = ChildOf(screen->pid());
    ASSERT_GT(reader, 0);
    kill(reader, SIGSTOP);
    ASSERT_TRUE(e2e::WaitStopped(reader));
    screen->type("c\r\r\rLAB PC\r\r");
    ASSERT_TRUE(WaitForChannel(screen->pid(), "poll")) << WaitChannel(screen->pid());
    auto start = std::chrono::steady_clock::now();
    if (typed)
      screen->type("\x03");
    else
      screen->signal(SIGTERM);
    int status = screen->waitExit(5000);
    long took = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start)
                    .count();
    EXPECT_EQ(status, 128 + (typed ? SIGINT : SIGTERM));
    EXPECT_LT(took, 1000);
    EXPECT_EQ(e2e::ModesLeftBehind(*screen), "");
    for (int tries = 0; tries < 200 && !Gone(reader); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(Gone(reader));
    kill(reader, SIGKILL);  // whatever happened, nothing stays behind
    std::string listing = work.read("TALVIKON.TK!");
    EXPECT_TRUE(listing.empty() || listing.ends_with("\r\n"));
  }
}

}  // namespace
