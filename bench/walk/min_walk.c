/* The least a walk that shows sizes and dates can do: one getdents64 pass
 * per directory into a reused buffer, one fstatat per entry, directories
 * opened relative to their parent, no output. The walk benchmark's floor.
 * Usage: min_walk DIR; prints the directory and entry counts to stderr. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

struct dirent64_record {
  uint64_t d_ino;
  int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

static char buffer[64 * 1024];
static long directories, entries, bytes;

static void walk(int fd) {
  ++directories;
  /* The names of the subdirectories, entered after the pass. */
  size_t cap = 4096, used = 0;
  char* subdirs = malloc(cap);
  long got;
  while ((got = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
    for (long at = 0; at < got;) {
      struct dirent64_record* d = (struct dirent64_record*)(buffer + at);
      at += d->d_reclen;
      const char* name = d->d_name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      struct stat st;
      if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      ++entries;
      bytes += st.st_size;
      if (S_ISDIR(st.st_mode)) {
        size_t length = strlen(name) + 1;
        if (used + length > cap) subdirs = realloc(subdirs, cap = 2 * (used + length));
        memcpy(subdirs + used, name, length);
        used += length;
      }
    }
  }
  for (size_t at = 0; at < used; at += strlen(subdirs + at) + 1) {
    int child = openat(fd, subdirs + at, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (child >= 0) {
      walk(child);
      close(child);
    }
  }
  free(subdirs);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: min_walk DIR\n");
    return 2;
  }
  int fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    perror(argv[1]);
    return 1;
  }
  walk(fd);
  close(fd);
  fprintf(stderr, "%ld directories, %ld entries, %ld bytes\n", directories, entries, bytes);
  return 0;
}
