// Starting, asking and ending a container's reader process.
#include "platform/posix/containers/reader_client.h"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/containers/reader_protocol.h"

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

namespace {

// One request that takes longer than this is taken for a library that hangs.
constexpr int kAnswerMillis = 120000;

void (*actOnSignals)() = nullptr;

enum class ReaderEnd {
  kClosing,  // the program is done with the container
  kGone,     // the reader closed its end: it has exited or is exiting
  kHung,     // the reader did not answer in time, or answered nonsense
};

// Ends the reader process and tells how it ended.
std::string EndReader(ReaderProcess& reader, ReaderEnd why) {
  if (reader.channel >= 0) close(reader.channel);
  reader.channel = -1;
  if (reader.pid <= 0) return "the library stopped on this container";
  int status = 0;
  pid_t done = 0;
  // A reader that is gone is reaped as it exits (waiting at most a second).
  for (int tries = 0; why == ReaderEnd::kGone && done == 0 && tries < 100; ++tries) {
    done = waitpid(reader.pid, &status, WNOHANG);
    if (done < 0 && errno == EINTR) done = 0;
    if (done == 0) usleep(10000);
  }
  if (done <= 0) {
    kill(reader.pid, SIGKILL);
    while (waitpid(reader.pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ForgetReaderProcess(reader.pid);
  reader.pid = -1;
  if (why == ReaderEnd::kHung) return "the library did not answer";
  if (done > 0 && WIFSIGNALED(status)) {
    return "the library crashed on this container (signal " + std::to_string(WTERMSIG(status)) +
           ")";
  }
  return "the library stopped on this container";
}

std::string Named(const ReaderProcess& reader, const std::string& message) {
  return OneLineReason(reader.path + ": " + ContainerKindName(reader.kind) + " image: " + message);
}

// The reader ends, and every later request gets why.
void Break(ReaderProcess& reader, ReaderEnd why) {
  reader.broken = Named(reader, EndReader(reader, why));
}

// Reads one answer and its reason; on a reader that died, hangs or speaks
// out of turn, ends it and gives its end as the reason.
bool Receive(ReaderProcess& reader, Answer* answer, std::string* reason) {
  if (!ReceiveAll(reader.channel, answer, sizeof *answer, kAnswerMillis, actOnSignals)) {
    pollfd wait = {reader.channel, POLLIN, 0};
    bool closed = poll(&wait, 1, 0) > 0;  // end of file, rather than silence
    *reason = EndReader(reader, closed ? ReaderEnd::kGone : ReaderEnd::kHung);
    return false;
  }
  std::string text(answer->reasonLength <= kReasonLimit ? answer->reasonLength : 0, '\0');
  if (answer->reasonLength > kReasonLimit ||
      !ReceiveAll(reader.channel, text.data(), text.size(), kAnswerMillis, actOnSignals)) {
    *reason = EndReader(reader, ReaderEnd::kHung);
    return false;
  }
  *reason = text;
  return true;
}

// The reader keeps only its socket and the standard streams.
void KeepOnly(int fd) {
  if (fd > 3) close_range(3, fd - 1, 0);
  close_range(fd + 1, ~0U, 0);
}

[[noreturn]] void RunReader(int channel, uint8_t* window, const LibraryOpener& open) {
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
  ServeReads(channel, window, open);
  _exit(0);
}

}  // namespace

void ActOnSignalsWhileReading(void (*act)()) { actOnSignals = act; }

bool StartReader(ReaderProcess* reader, const LibraryOpener& open, std::string* reason) {
  void* window =
      mmap(nullptr, kWindowBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (window == MAP_FAILED) {
    *reason = Named(*reader, std::string("no reader process (") + std::strerror(errno) + ")");
    return false;
  }
  reader->window = static_cast<uint8_t*>(window);
  int ends[2] = {-1, -1};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0 || (reader->pid = fork()) < 0) {
    *reason = Named(*reader, std::string("no reader process (") + std::strerror(errno) + ")");
    if (ends[0] >= 0) close(ends[0]);
    if (ends[1] >= 0) close(ends[1]);
    return false;
  }
  if (reader->pid == 0) {
    close(ends[0]);
    RunReader(ends[1], reader->window, open);
  }
  close(ends[1]);
  NoteReaderProcess(reader->pid);
  reader->channel = ends[0];
  Answer answer{};
  std::string message;
  if (!Receive(*reader, &answer, &message) || answer.got < 0) {
    *reason = Named(*reader, message);
    return false;
  }
  reader->mediaSize = answer.mediaSize;
  return true;
}

void StopReader(ReaderProcess* reader) {
  EndReader(*reader, ReaderEnd::kClosing);
  if (reader->window != nullptr) munmap(reader->window, kWindowBytes);
  reader->window = nullptr;
}

bool Fetch(ReaderProcess& reader, uint64_t offset, size_t size, uint8_t* out, std::string* reason) {
  if (!reader.broken.empty()) {
    *reason = reader.broken;
    return false;
  }
  Request request = {offset, size, 0};
  Answer answer{};
  std::string message;
  if (!SendAll(reader.channel, &request, sizeof request)) {
    Break(reader, ReaderEnd::kGone);
  } else if (!Receive(reader, &answer, &message)) {
    reader.broken = Named(reader, message);  // no more reads from a reader that is gone
  } else if (answer.got < 0) {
    // The library refused this piece (damaged or cut short); other pieces
    // may still be read.
    *reason = Named(reader, message);
    return false;
  } else if (answer.got != static_cast<int64_t>(size)) {
    Break(reader, ReaderEnd::kHung);
  } else {
    std::memcpy(out, reader.window, size);
    return true;
  }
  *reason = reader.broken;
  return false;
}

bool SendReadAhead(ReaderProcess& reader, const std::vector<uint64_t>& numbers) {
  if (!reader.broken.empty()) return false;
  Request request = {0, 0, numbers.size()};
  if (!SendAll(reader.channel, &request, sizeof request) ||
      !SendAll(reader.channel, numbers.data(), numbers.size() * sizeof numbers[0])) {
    Break(reader, ReaderEnd::kGone);
    return false;
  }
  return true;
}

int64_t ReceiveReadAhead(ReaderProcess& reader, size_t asked) {
  Answer answer{};
  std::string message;
  if (!Receive(reader, &answer, &message)) {
    reader.broken = Named(reader, message);
    return -1;
  }
  if (answer.got < 0 || answer.got > static_cast<int64_t>(asked)) {
    Break(reader, ReaderEnd::kHung);
    return -1;
  }
  return answer.got;
}
