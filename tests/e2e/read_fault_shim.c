/* Read faults for the end-to-end tests, preloaded into the program (and so
 * into its container reader processes too): reads of one host file or
 * directory fail as a failing disk makes them fail.
 *   TALVIKON_FAULT_PATH    the file or directory, as /proc/self/fd names it
 *   TALVIKON_FAULT_OFFSET  the byte of the file that cannot be read: a read
 *                          that starts there fails with EIO, one that
 *                          starts before it gives the bytes up to it, one
 *                          that starts after it is not changed
 *   TALVIKON_FAULT_READ    the directory's getdents64 calls fail with EIO
 *                          from this one on (1 is the first)
 *   TALVIKON_FAULT_KILL    set: the process that meets the fault is killed
 *                          (SIGKILL) instead, as a library that crashes
 * Nothing else is changed. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

static int Names(int fd) {
  const char* path = getenv("TALVIKON_FAULT_PATH");
  if (!path) return 0;
  char link[64], target[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  if (n < 0) return 0;
  target[n] = '\0';
  return strcmp(target, path) == 0;
}

static long Fail(void) {
  if (getenv("TALVIKON_FAULT_KILL")) raise(SIGKILL);
  errno = EIO;
  return -1;
}

/* How much of a read of n bytes at offset may be given: n, fewer up to the
 * fault, or -1 for a read that starts at it. */
static ssize_t Allowed(int fd, size_t n, off_t offset) {
  const char* at = getenv("TALVIKON_FAULT_OFFSET");
  if (!at || !Names(fd)) return (ssize_t)n;
  off_t fault = (off_t)strtoll(at, NULL, 10);
  if (offset == fault) return -1;
  return offset < fault && offset + (off_t)n > fault ? (ssize_t)(fault - offset) : (ssize_t)n;
}

typedef ssize_t (*PreadFunction)(int, void*, size_t, off_t);

static ssize_t FaultyPread(const char* name, int fd, void* buffer, size_t n, off_t offset) {
  PreadFunction real = (PreadFunction)dlsym(RTLD_NEXT, name);
  ssize_t allowed = Allowed(fd, n, offset);
  if (allowed < 0) return Fail();
  return real(fd, buffer, (size_t)allowed, offset);
}

ssize_t pread(int fd, void* buffer, size_t n, off_t offset) {
  return FaultyPread("pread", fd, buffer, n, offset);
}

ssize_t pread64(int fd, void* buffer, size_t n, off_t offset) {
  return FaultyPread("pread64", fd, buffer, n, offset);
}

ssize_t read(int fd, void* buffer, size_t n) {
  ssize_t (*real)(int, void*, size_t) = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
  if (getenv("TALVIKON_FAULT_OFFSET") && Names(fd)) {
    ssize_t allowed = Allowed(fd, n, lseek(fd, 0, SEEK_CUR));
    if (allowed < 0) return Fail();
    n = (size_t)allowed;
  }
  return real(fd, buffer, n);
}

long syscall(long number, ...) {
  va_list list;
  va_start(list, number);
  long a[6];
  for (int i = 0; i < 6; ++i) a[i] = va_arg(list, long);
  va_end(list);
  long (*real)(long, ...) = (long (*)(long, ...))dlsym(RTLD_NEXT, "syscall");
  const char* from = getenv("TALVIKON_FAULT_READ");
  if (number == SYS_getdents64 && from && Names((int)a[0])) {
    static long calls;
    if (++calls >= strtol(from, NULL, 10)) return Fail();
  }
  return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
