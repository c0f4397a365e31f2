// What the container path asks of the rest of the Linux layer, for the
// fuzz targets, which stand without it: a monotonic clock for the reader's
// deadline, and no signals to act on while it waits.
#include <time.h>

#include <cstdint>

#include "platform/posix/posix_internal.h"

int64_t PosixMonotonicMillis() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

void PosixActOnSignals() {}
