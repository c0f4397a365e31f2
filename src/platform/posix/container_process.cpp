// The reader process of an open container: its library opens the container
// there and answers the program's reads through a shared window of memory.
// A library that crashes or hangs on a hostile container ends that process;
// the program's reads then fail with a one-line reason.
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/posix/container_libs.h"

#if defined(__SANITIZE_ADDRESS__)
#define TALVIKON_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALVIKON_SANITIZED 1
#endif
#endif
#ifdef TALVIKON_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

// The program reads a container in blocks of this size, and keeps the last
// few: a reader's answer costs a round trip between processes. The libraries
// keep the clusters and chunks they last decompressed (64 KiB QCOW clusters,
// 32 KiB EWF chunks), so a compressed one is decompressed about once however
// many blocks it holds; blocks larger than the 4 KiB the image readers ask
// for, but smaller than a cluster, moved less and decompressed less on a
// walk of 50,000 files (bench/container).
constexpr size_t kAheadBytes = 16384;
constexpr size_t kAheadBlocks = 16;  // 256 KiB per open container

struct AheadBlock {
  uint64_t number = UINT64_MAX;  // block index in the disk; UINT64_MAX: empty
  uint64_t lastUse = 0;
};

struct ContainerImage {
  pid_t pid = -1;
  int channel = -1;  // Requests go out and Answers come back on this socket
  uint8_t* window = nullptr;
  ContainerKind kind = ContainerKind::kNone;
  uint64_t mediaSize = 0;
  std::string path;
  std::string broken;  // why the reader process is gone, once it is
  std::array<AheadBlock, kAheadBlocks> ahead;
  std::vector<uint8_t> aheadBytes;  // the blocks' bytes, kAheadBytes each
  uint64_t useClock = 0;
};

namespace {

constexpr size_t kWindowBytes = size_t{1} << 20;  // the most one request moves
// One request that takes longer than this is taken for a library that hangs.
constexpr int kAnswerMillis = 120000;

struct Request {
  uint64_t offset;
  uint64_t size;
};

struct Answer {
  int64_t got;         // bytes now in the window, or -1
  uint64_t mediaSize;  // in the answer to the opening
  uint32_t reasonLength;
};

bool WriteAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t put = send(fd, bytes, size, MSG_NOSIGNAL);  // a dead reader is no signal
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

// Reads exactly size bytes; false at the end of the pipe, on an error, or
// when nothing comes for timeoutMillis (-1 waits for ever).
bool ReadAll(int fd, void* data, size_t size, int timeoutMillis) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    pollfd wait = {fd, POLLIN, 0};
    int ready = poll(&wait, 1, timeoutMillis);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    ssize_t got = read(fd, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

bool SendAnswer(int fd, int64_t got, uint64_t mediaSize, const std::string& reason) {
  Answer answer = {got, mediaSize, static_cast<uint32_t>(reason.size())};
  return WriteAll(fd, &answer, sizeof answer) && WriteAll(fd, reason.data(), reason.size());
}

// The reader keeps only its socket and the standard streams.
void KeepOnly(int fd) {
  if (fd > 3) close_range(3, fd - 1, 0);
  close_range(fd + 1, ~0U, 0);
}

// Fills the window with size bytes of the disk from offset.
int64_t ReadIntoWindow(LibraryImage& image, const Request& request, uint8_t* window,
                       std::string* error) {
  if (request.offset >= image.mediaSize) return 0;
  size_t size = request.size < kWindowBytes ? request.size : kWindowBytes;
  if (size > image.mediaSize - request.offset) size = image.mediaSize - request.offset;
  size_t done = 0;
  while (done < size) {
    int64_t got = image.ReadAt(request.offset + done, window + done, size - done, error);
    if (got <= 0) {
      // Within the media size a short read is a container cut short.
      if (got == 0) *error = "the container ends before the disk it holds";
      return -1;
    }
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

[[noreturn]] void ServeReads(int channel, uint8_t* window, const LibraryOpener& open) {
  KeepOnly(channel);
  // The program handles the terminal's signals; the reader ends when the
  // program closes its pipe, or is killed.
  for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTSTP, SIGWINCH}) signal(sig, SIG_IGN);
  for (int sig : {SIGTERM, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    signal(sig, SIG_DFL);
  }
#ifdef TALVIKON_SANITIZED
  __sanitizer_set_death_callback(nullptr);  // a fuzzer's callback is not the reader's
#endif
  std::string error;
  LibraryPtr image = open(&error);
  if (!image) {
    SendAnswer(channel, -1, 0, error);
    _exit(0);
  }
  if (!SendAnswer(channel, 0, image->mediaSize, "")) _exit(0);
  Request request{};
  while (ReadAll(channel, &request, sizeof request, -1)) {
    error.clear();
    int64_t got = ReadIntoWindow(*image, request, window, &error);
    if (!SendAnswer(channel, got, 0, got < 0 ? error : "")) break;
  }
  _exit(0);
}

enum class ReaderEnd {
  kClosing,  // the program is done with the container
  kGone,     // the reader closed its end: it has exited or is exiting
  kHung,     // the reader did not answer in time, or answered nonsense
};

// Ends the reader process and tells how it ended.
std::string EndReader(ContainerImage& image, ReaderEnd why) {
  if (image.channel >= 0) close(image.channel);
  image.channel = -1;
  if (image.pid <= 0) return "the library stopped on this container";
  int status = 0;
  pid_t done = 0;
  // A reader that is gone is reaped as it exits (waiting at most a second).
  for (int tries = 0; why == ReaderEnd::kGone && done == 0 && tries < 100; ++tries) {
    done = waitpid(image.pid, &status, WNOHANG);
    if (done < 0 && errno == EINTR) done = 0;
    if (done == 0) usleep(10000);
  }
  if (done <= 0) {
    kill(image.pid, SIGKILL);
    while (waitpid(image.pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  image.pid = -1;
  if (why == ReaderEnd::kHung) return "the library did not answer";
  if (done > 0 && WIFSIGNALED(status)) {
    return "the library crashed on this container (signal " + std::to_string(WTERMSIG(status)) +
           ")";
  }
  return "the library stopped on this container";
}

// Reads one answer and its reason; on a reader that died, hangs or speaks
// out of turn, ends it and gives its end as the reason.
bool Receive(ContainerImage& image, Answer* answer, std::string* reason) {
  if (!ReadAll(image.channel, answer, sizeof *answer, kAnswerMillis)) {
    pollfd wait = {image.channel, POLLIN, 0};
    bool closed = poll(&wait, 1, 0) > 0;  // end of file, rather than silence
    *reason = EndReader(image, closed ? ReaderEnd::kGone : ReaderEnd::kHung);
    return false;
  }
  std::string text(answer->reasonLength <= 4096 ? answer->reasonLength : 0, '\0');
  if (answer->reasonLength > 4096 ||
      !ReadAll(image.channel, text.data(), text.size(), kAnswerMillis)) {
    *reason = EndReader(image, ReaderEnd::kHung);
    return false;
  }
  *reason = text;
  return true;
}

std::string Named(const ContainerImage& image, const std::string& message) {
  return OneLineReason(image.path + ": " + ContainerKindName(image.kind) + " image: " + message);
}

// Reads size bytes (at most a window) from offset into out; false with the
// reason on a refused read or a reader that is gone.
bool Fetch(ContainerImage& image, uint64_t offset, size_t size, uint8_t* out, std::string* reason) {
  if (!image.broken.empty()) {
    *reason = image.broken;
    return false;
  }
  Request request = {offset, size};
  Answer answer{};
  std::string message;
  if (!WriteAll(image.channel, &request, sizeof request)) {
    image.broken = Named(image, EndReader(image, ReaderEnd::kGone));
  } else if (!Receive(image, &answer, &message)) {
    image.broken = Named(image, message);  // no more reads from a reader that is gone
  } else if (answer.got < 0) {
    // The library refused this piece (damaged or cut short); other pieces
    // may still be read.
    *reason = Named(image, message);
    return false;
  } else if (answer.got != static_cast<int64_t>(size)) {
    image.broken = Named(image, EndReader(image, ReaderEnd::kHung));
  } else {
    std::memcpy(out, image.window, size);
    return true;
  }
  *reason = image.broken;
  return false;
}

// The bytes of read-ahead block number, read now if they are not held;
// nullptr when the block cannot be read whole.
const uint8_t* AheadBlockBytes(ContainerImage& image, uint64_t number) {
  AheadBlock* oldest = &image.ahead[0];
  for (AheadBlock& block : image.ahead) {
    if (block.number == number) {
      block.lastUse = ++image.useClock;
      return image.aheadBytes.data() + (&block - image.ahead.data()) * kAheadBytes;
    }
    if (block.lastUse < oldest->lastUse) oldest = &block;
  }
  uint64_t start = number * kAheadBytes;
  size_t length = static_cast<size_t>(std::min<uint64_t>(kAheadBytes, image.mediaSize - start));
  if (image.aheadBytes.empty()) image.aheadBytes.resize(kAheadBytes * kAheadBlocks);
  uint8_t* bytes = image.aheadBytes.data() + (oldest - image.ahead.data()) * kAheadBytes;
  std::string unused;
  oldest->number = UINT64_MAX;
  if (!Fetch(image, start, length, bytes, &unused)) return nullptr;
  oldest->number = number;
  oldest->lastUse = ++image.useClock;
  return bytes;
}

}  // namespace

ContainerHandle StartContainerReader(ContainerKind kind, const std::string& path,
                                     const LibraryOpener& open, std::string* reason) {
  ContainerHandle image(new ContainerImage);
  image->kind = kind;
  image->path = path;
  void* window =
      mmap(nullptr, kWindowBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (window == MAP_FAILED) {
    *reason = Named(*image, std::string("no reader process (") + std::strerror(errno) + ")");
    return nullptr;
  }
  image->window = static_cast<uint8_t*>(window);
  int ends[2] = {-1, -1};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0 || (image->pid = fork()) < 0) {
    *reason = Named(*image, std::string("no reader process (") + std::strerror(errno) + ")");
    if (ends[0] >= 0) close(ends[0]);
    if (ends[1] >= 0) close(ends[1]);
    return nullptr;
  }
  if (image->pid == 0) {
    close(ends[0]);
    ServeReads(ends[1], image->window, open);
  }
  close(ends[1]);
  image->channel = ends[0];
  Answer answer{};
  std::string message;
  if (!Receive(*image, &answer, &message) || answer.got < 0) {
    *reason = Named(*image, message);
    return nullptr;
  }
  image->mediaSize = answer.mediaSize;
  return image;
}

void CloseContainer(ContainerImage* image) {
  if (image == nullptr) return;
  EndReader(*image, ReaderEnd::kClosing);
  if (image->window != nullptr) munmap(image->window, kWindowBytes);
  delete image;
}

ContainerKind ContainerKindOfImage(const ContainerImage& image) { return image.kind; }

uint64_t ContainerMediaSize(const ContainerImage& image) { return image.mediaSize; }

int64_t ReadContainer(ContainerImage& image, uint64_t offset, void* buffer, size_t size,
                      std::string* reason) {
  if (offset >= image.mediaSize || size == 0) return 0;
  if (size > image.mediaSize - offset) size = static_cast<size_t>(image.mediaSize - offset);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < size) {
    uint64_t at = offset + done;
    uint64_t number = at / kAheadBytes;
    size_t within = static_cast<size_t>(at % kAheadBytes);
    size_t count = std::min(size - done, kAheadBytes - within);
    const uint8_t* block = AheadBlockBytes(image, number);
    if (block != nullptr) {
      std::memcpy(out + done, block + within, count);
    } else if (!Fetch(image, at, count, out + done, reason)) {
      // The block as a whole could not be read; neither could this part.
      return -1;
    }
    done += count;
  }
  return static_cast<int64_t>(done);
}
