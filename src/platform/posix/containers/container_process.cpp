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
#include <deque>
#include <vector>

#include "platform/posix/containers/container_libs.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/terminal/terminal_internal.h"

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
constexpr size_t kAheadBlocks = 48;  // 768 KiB per open container
// Blocks the image readers say they will want (the directories below the
// one just listed) are read by the reader while the program goes on, up to
// this many a request, one request at a time.
constexpr size_t kPrefetchBlocks = 16;
constexpr size_t kWantedBlocks = 256;  // hints kept beyond that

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
  std::vector<uint64_t> inFlight;  // blocks the reader is reading ahead now
  std::deque<uint64_t> wanted;     // blocks to read ahead next, in order
};

namespace {

constexpr size_t kWindowBytes = size_t{1} << 20;  // the most one request moves
static_assert(kPrefetchBlocks * kAheadBytes <= kWindowBytes);
// One request that takes longer than this is taken for a library that hangs.
constexpr int kAnswerMillis = 120000;

// A read of size bytes from offset into the window; or, with blocks > 0,
// a read ahead of that many blocks whose numbers follow the request, each
// into its own kAheadBytes of the window, answered with the count of them
// read whole (the first ones, up to the first that fails).
struct Request {
  uint64_t offset;
  uint64_t size;
  uint64_t blocks;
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
// when they have not all come within timeoutMillis (-1 waits for ever).
// The program's side acts on a signal that ends the run while it waits: a
// reader that is stopped or hangs holds nobody for its timeout.
bool ReadAll(int fd, void* data, size_t size, int timeoutMillis, bool program = false) {
  char* bytes = static_cast<char*>(data);
  int64_t deadline = timeoutMillis < 0 ? 0 : PosixMonotonicMillis() + timeoutMillis;
  while (size > 0) {
    pollfd wait = {fd, POLLIN, 0};
    int64_t left = timeoutMillis < 0 ? -1 : deadline - PosixMonotonicMillis();
    int ready = poll(&wait, 1, left < 0 && timeoutMillis >= 0 ? 0 : static_cast<int>(left));
    if (ready < 0 && errno == EINTR) {
      if (program) PosixActOnSignals();
      continue;
    }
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
  uint64_t numbers[kPrefetchBlocks];
  while (ReadAll(channel, &request, sizeof request, -1)) {
    error.clear();
    if (request.blocks == 0) {
      int64_t got = ReadIntoWindow(*image, request, window, &error);
      if (!SendAnswer(channel, got, 0, got < 0 ? error : "")) break;
      continue;
    }
    if (request.blocks > kPrefetchBlocks ||
        !ReadAll(channel, numbers, request.blocks * sizeof numbers[0], -1)) {
      break;
    }
    int64_t whole = 0;
    for (; whole < static_cast<int64_t>(request.blocks); ++whole) {
      uint64_t start = numbers[whole] * kAheadBytes;
      if (numbers[whole] > image->mediaSize / kAheadBytes || start >= image->mediaSize) break;
      Request block = {start, std::min<uint64_t>(kAheadBytes, image->mediaSize - start), 0};
      int64_t got = ReadIntoWindow(*image, block, window + whole * kAheadBytes, &error);
      if (got != static_cast<int64_t>(block.size)) break;
    }
    if (!SendAnswer(channel, whole, 0, "")) break;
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
  ForgetReaderProcess(image.pid);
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
  if (!ReadAll(image.channel, answer, sizeof *answer, kAnswerMillis, true)) {
    pollfd wait = {image.channel, POLLIN, 0};
    bool closed = poll(&wait, 1, 0) > 0;  // end of file, rather than silence
    *reason = EndReader(image, closed ? ReaderEnd::kGone : ReaderEnd::kHung);
    return false;
  }
  std::string text(answer->reasonLength <= 4096 ? answer->reasonLength : 0, '\0');
  if (answer->reasonLength > 4096 ||
      !ReadAll(image.channel, text.data(), text.size(), kAnswerMillis, true)) {
    *reason = EndReader(image, ReaderEnd::kHung);
    return false;
  }
  *reason = text;
  return true;
}

std::string Named(const ContainerImage& image, const std::string& message) {
  return OneLineReason(image.path + ": " + ContainerKindName(image.kind) + " image: " + message);
}

// The slot a new block takes: the one used longest ago.
AheadBlock& OldestSlot(ContainerImage& image) {
  AheadBlock* oldest = &image.ahead[0];
  for (AheadBlock& block : image.ahead) {
    if (block.lastUse < oldest->lastUse) oldest = &block;
  }
  return *oldest;
}

uint8_t* SlotBytes(ContainerImage& image, const AheadBlock& slot) {
  if (image.aheadBytes.empty()) image.aheadBytes.resize(kAheadBytes * kAheadBlocks);
  return image.aheadBytes.data() + (&slot - image.ahead.data()) * kAheadBytes;
}

AheadBlock* HeldBlock(ContainerImage& image, uint64_t number) {
  for (AheadBlock& block : image.ahead) {
    if (block.number == number) return &block;
  }
  return nullptr;
}

// Waits for the read ahead in flight, if any, and keeps the blocks it read;
// the window is free again after. False when the reader is gone.
bool CollectReadAhead(ContainerImage& image) {
  if (image.inFlight.empty()) return image.broken.empty();
  std::vector<uint64_t> numbers;
  numbers.swap(image.inFlight);
  Answer answer{};
  std::string message;
  if (!Receive(image, &answer, &message)) {
    image.broken = Named(image, message);
    return false;
  }
  if (answer.got < 0 || answer.got > static_cast<int64_t>(numbers.size())) {
    image.broken = Named(image, EndReader(image, ReaderEnd::kHung));
    return false;
  }
  for (int64_t i = 0; i < answer.got; ++i) {
    if (HeldBlock(image, numbers[i]) != nullptr) continue;
    AheadBlock& slot = OldestSlot(image);
    uint64_t start = numbers[i] * kAheadBytes;
    size_t length = static_cast<size_t>(std::min<uint64_t>(kAheadBytes, image.mediaSize - start));
    std::memcpy(SlotBytes(image, slot), image.window + i * kAheadBytes, length);
    slot.number = numbers[i];
    slot.lastUse = ++image.useClock;
  }
  return true;
}

// Sends the next blocks wanted, not yet held, to be read ahead, when no read
// ahead is in flight.
void StartReadAhead(ContainerImage& image) {
  if (!image.inFlight.empty() || !image.broken.empty()) return;
  std::vector<uint64_t> numbers;
  while (!image.wanted.empty() && numbers.size() < kPrefetchBlocks) {
    uint64_t number = image.wanted.front();
    image.wanted.pop_front();
    if (HeldBlock(image, number) == nullptr &&
        std::find(numbers.begin(), numbers.end(), number) == numbers.end()) {
      numbers.push_back(number);
    }
  }
  if (numbers.empty()) return;
  Request request = {0, 0, numbers.size()};
  if (!WriteAll(image.channel, &request, sizeof request) ||
      !WriteAll(image.channel, numbers.data(), numbers.size() * sizeof numbers[0])) {
    image.broken = Named(image, EndReader(image, ReaderEnd::kGone));
    return;
  }
  image.inFlight = std::move(numbers);
}

// Reads size bytes (at most a window) from offset into out; false with the
// reason on a refused read or a reader that is gone.
bool Fetch(ContainerImage& image, uint64_t offset, size_t size, uint8_t* out, std::string* reason) {
  CollectReadAhead(image);  // the window is the answer's
  if (!image.broken.empty()) {
    *reason = image.broken;
    return false;
  }
  Request request = {offset, size, 0};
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
  AheadBlock* held = HeldBlock(image, number);
  if (held == nullptr &&
      std::find(image.inFlight.begin(), image.inFlight.end(), number) != image.inFlight.end()) {
    CollectReadAhead(image);
    held = HeldBlock(image, number);
  }
  if (held != nullptr) {
    held->lastUse = ++image.useClock;
    const uint8_t* bytes = SlotBytes(image, *held);
    StartReadAhead(image);
    return bytes;
  }
  // Read now, after the read ahead in flight (whose blocks may take the
  // oldest slots).
  CollectReadAhead(image);
  uint64_t start = number * kAheadBytes;
  size_t length = static_cast<size_t>(std::min<uint64_t>(kAheadBytes, image.mediaSize - start));
  AheadBlock& slot = OldestSlot(image);
  uint8_t* bytes = SlotBytes(image, slot);
  std::string unused;
  slot.number = UINT64_MAX;
  slot.lastUse = 0;
  if (!Fetch(image, start, length, bytes, &unused)) return nullptr;
  slot.number = number;
  slot.lastUse = ++image.useClock;
  StartReadAhead(image);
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
  NoteReaderProcess(image->pid);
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

void ReadContainerAhead(ContainerImage& image, const uint64_t* offsets, size_t count) {
  if (!image.broken.empty()) return;
  for (size_t i = 0; i < count; ++i) {
    if (offsets[i] >= image.mediaSize) continue;
    if (image.wanted.size() >= kWantedBlocks) image.wanted.pop_front();
    image.wanted.push_back(offsets[i] / kAheadBytes);
  }
  StartReadAhead(image);
}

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
    // Several whole blocks not held (a FAT read whole, a large file) come
    // in one round trip, straight into the caller's memory.
    size_t run = std::min(size - done, kWindowBytes) / kAheadBytes * kAheadBytes;
    if (within == 0 && run >= 2 * kAheadBytes && HeldBlock(image, number) == nullptr) {
      std::string unused;
      if (Fetch(image, at, run, out + done, &unused)) {
        done += run;
        continue;
      }
      if (!image.broken.empty()) {
        *reason = image.broken;
        return -1;
      }
      // A damaged piece: block by block, so that the ones before it are read.
    }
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
