// Starting, asking and ending a container's reader process.
#include "platform/posix/containers/reader_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/containers/reader_protocol.h"

extern char** environ;

namespace {

// One request that takes longer than this is taken for a library that hangs.
constexpr int kAnswerMillis = 120000;

void (*actOnSignals)() = nullptr;

enum class ReaderEnd : uint8_t {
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

constexpr char kReaderName[] = "talvikon-reader";

// The reader beside the running program (the build tree, a program copied
// with its reader), else where the package puts it for the program's bin
// directory; "" with what was looked for in *missing when neither can be
// run. Never a reader from PATH.
std::string ReaderPath(std::string* missing) {
  char self[4096];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = length > 0 ? std::string(self, static_cast<size_t>(length)) : "";
  dir = dir.substr(0, dir.rfind('/') == std::string::npos ? 0 : dir.rfind('/'));
  std::string beside = dir + "/" + kReaderName;
  std::string installed = dir.substr(0, dir.rfind('/') == std::string::npos ? 0 : dir.rfind('/')) +
                          "/lib/talvikon/" + kReaderName;
  for (const std::string& path : {beside, installed}) {
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  *missing = "neither " + beside + " nor " + installed + " can be run";
  return "";
}

// A descriptor moved above the ones the reader is given, so that putting
// them in place never overwrites another.
int Above(int fd) {
  if (fd < 0) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  int error = errno;
  close(fd);
  errno = error;
  return moved;
}

// A memory file holding size bytes: the window, or a container's bytes.
int MemoryFile(const char* name, std::span<const uint8_t> bytes, size_t size) {
  int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) return -1;
  bool filled = ftruncate(fd, static_cast<off_t>(size)) == 0;
  for (size_t done = 0; filled && done < bytes.size();) {
    ssize_t put = pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (put <= 0) filled = false;
    done += put > 0 ? static_cast<size_t>(put) : 0;
  }
  if (!filled) {
    int error = errno;
    close(fd);
    errno = error ? error : EIO;
    return -1;
  }
  return fd;
}

// Starts program with the socket as its descriptor 3, the window as 4 and
// the container's bytes, if any, as 5; 0 or the errno of the failure.
int Spawn(ReaderProcess* reader, const std::string& program, int channel, int window, int memory) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, channel, 3);
  posix_spawn_file_actions_adddup2(&actions, window, 4);
  if (memory >= 0) posix_spawn_file_actions_adddup2(&actions, memory, 5);
  // The terminal's signals wait until the reader has chosen to ignore them.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTSTP, SIGWINCH}) sigaddset(&blocked, sig);
  posix_spawnattr_setsigmask(&attributes, &blocked);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  std::string kind = ContainerKindName(reader->kind);
  std::string path = memory >= 0 ? "" : reader->path;
  char* argv[] = {const_cast<char*>(kReaderName), kind.data(), path.data(), nullptr};
  pid_t pid = -1;
  int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  reader->pid = error == 0 ? pid : -1;
  return error;
}

}  // namespace

void ActOnSignalsWhileReading(void (*act)()) { actOnSignals = act; }

bool StartReader(ReaderProcess* reader, std::span<const uint8_t> memory, std::string* reason) {
  std::string missing;
  std::string program = ReaderPath(&missing);
  if (program.empty()) {
    *reason = Named(*reader, "no reader process (" + missing + ")");
    return false;
  }
  int ends[2] = {-1, -1};
  int window = Above(MemoryFile("talvikon-reader-window", {}, kWindowBytes));
  int bytes = memory.data() ? Above(MemoryFile("talvikon-container", memory, memory.size())) : -1;
  int error = window < 0 || (memory.data() && bytes < 0) ? errno : 0;
  if (!error && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) error = errno;
  ends[1] = Above(ends[1]);
  if (!error) {
    void* shared = mmap(nullptr, kWindowBytes, PROT_READ | PROT_WRITE, MAP_SHARED, window, 0);
    if (shared == MAP_FAILED) error = errno;
    reader->window = shared == MAP_FAILED ? nullptr : static_cast<uint8_t*>(shared);
  }
  if (!error) error = Spawn(reader, program, ends[1], window, bytes);
  for (int fd : {ends[1], window, bytes}) {
    if (fd >= 0) close(fd);
  }
  if (error) {
    if (ends[0] >= 0) close(ends[0]);
    *reason = Named(*reader, "no reader process (" + program + ": " + std::strerror(error) + ")");
    return false;
  }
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
    if (out != nullptr) std::memcpy(out, reader.window, size);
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
