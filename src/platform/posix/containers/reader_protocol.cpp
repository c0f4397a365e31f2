// Whole messages over the socket between the program and a reader process.
#include "platform/posix/containers/reader_protocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A monotonic clock, so setting the system's time neither shortens nor stretches a wait.
int64_t MonotonicMillis() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

bool SendAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  // A stream socket may take only part of the bytes, so the rest is sent again from where it
  // stopped.
  while (size > 0) {
    ssize_t put = send(fd, bytes, size, MSG_NOSIGNAL);  // a dead reader is no signal
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

bool ReceiveAll(int fd, void* data, size_t size, int timeoutMillis, void (*onSignal)()) {
  char* bytes = static_cast<char*>(data);
  // One deadline for the whole message: with 120000, a signal or a first piece after 50000 ms
  // leaves 70000 for the rest.
  int64_t deadline = timeoutMillis < 0 ? 0 : MonotonicMillis() + timeoutMillis;
  while (size > 0) {
    pollfd wait = {fd, POLLIN, 0};
    int64_t left = timeoutMillis < 0 ? -1 : deadline - MonotonicMillis();
    // Past the deadline left is negative, which poll would take as waiting for ever; 0 still
    // collects bytes that have already arrived.
    int ready = poll(&wait, 1, left < 0 && timeoutMillis >= 0 ? 0 : static_cast<int>(left));
    if (ready < 0 && errno == EINTR) {
      if (onSignal) onSignal();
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
  // The fixed part goes first because its reasonLength tells the receiver how much text follows;
  // an empty reason sends nothing more and succeeds.
  return SendAll(fd, &answer, sizeof answer) && SendAll(fd, reason.data(), reason.size());
}
