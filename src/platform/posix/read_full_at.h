// Reading a host file at an offset until a count is complete, for the image
// files and the containers: pread may stop short, and a signal interrupts
// it.
#pragma once
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

// Up to n bytes of fd at offset, fewer only at the end of the file or when a
// read fails; *error is then the failure's errno, else 0. The count read.
inline size_t ReadFullAt(int fd, void* out, size_t n, uint64_t offset, int* error) {
  uint8_t* into = static_cast<uint8_t*>(out);
  size_t done = 0;
  *error = 0;
  while (done < n) {
    ssize_t got = ::pread(fd, into + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) *error = errno;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}
