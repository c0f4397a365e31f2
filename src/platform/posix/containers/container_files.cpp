// Opening host files for the containers and their readers.
#include "platform/posix/containers/container_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// Opens host files read-only, and tells a regular file by opening it the same way and asking the
// descriptor for its type.
int OpenHostFileToRead(const std::string& path) {
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int fd = open(path.c_str(), flags | O_NOATIME);
  // Linux refuses O_NOATIME with EPERM to a caller who neither owns the file nor is privileged;
  // other errors are final.
  if (fd < 0 && errno == EPERM) fd = open(path.c_str(), flags);
  return fd;
}

bool IsRegularHostFile(const std::string& path) {
  int fd = OpenHostFileToRead(path);
  if (fd < 0) return false;
  struct stat st {};
  bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  return regular;
}
