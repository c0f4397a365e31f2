// talvikon-reader: the process in which one container's library runs. The
// program starts it as talvikon-reader KIND PATH with its socket as
// descriptor 3 and the shared window as 4; an empty PATH means a container
// held in memory, whose bytes are descriptor 5. It ends when the program
// closes the socket, or is killed.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/posix/containers/reader/container_libs.h"
#include "platform/posix/containers/reader_protocol.h"
#include "platform/posix/read_full_at.h"

namespace {

constexpr int kChannel = 3;
constexpr int kWindow = 4;
constexpr int kMemory = 5;

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) >= 0; }

// The terminal's signals are the program's; the reader ends by the others.
void TakeSignals() {
  for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTSTP, SIGWINCH}) signal(sig, SIG_IGN);
  for (int sig : {SIGTERM, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    signal(sig, SIG_DFL);
  }
  // The program blocks the terminal's signals until they are ignored here.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The bytes of a container held in memory.
std::vector<uint8_t> MemoryBytes() {
  struct stat st {};
  std::vector<uint8_t> bytes;
  if (fstat(kMemory, &st) != 0 || st.st_size <= 0) return bytes;
  bytes.resize(static_cast<size_t>(st.st_size));
  int error = 0;
  bytes.resize(ReadFullAt(kMemory, bytes.data(), bytes.size(), 0, &error));
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || !IsOpen(kChannel) || !IsOpen(kWindow)) {
    std::fprintf(stderr,
                 "talvikon-reader: talvikon starts this program to read a disk image "
                 "container; it is not run by hand\n");
    return 2;
  }
  const ContainerKind kind = ContainerKindNamed(argv[1]);
  const std::string path = argv[2];
  const bool inMemory = path.empty();
  close_range(inMemory ? kMemory + 1 : kMemory, ~0U, 0);  // nothing of the program's
  TakeSignals();
  void* window = mmap(nullptr, kWindowBytes, PROT_READ | PROT_WRITE, MAP_SHARED, kWindow, 0);
  close(kWindow);
  if (window == MAP_FAILED) {
    SendAnswer(kChannel, -1, 0, "the reader cannot map its window");
    _exit(0);
  }
  LibraryOpener open = [&](std::string* error) {
    if (!inMemory) return OpenLibraryImage(kind, path, error);
    std::vector<uint8_t> bytes = MemoryBytes();
    close(kMemory);
    return OpenLibraryImageInMemory(kind, std::move(bytes), error);
  };
  ServeReads(kChannel, static_cast<uint8_t*>(window), open);
  // What the libraries leave allocated goes with the process.
  _exit(0);
}
