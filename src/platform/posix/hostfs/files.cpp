// File services on host directories: open, create and append through the DOS
// view, unbuffered writes that report their own failure, and buffered reads
// with cheap forward seeks for the archive readers.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/posix/hostfs/dos_view.h"
#include "platform/posix/hostfs/drive_table.h"
#include "platform/posix/hostfs/host_backend.h"
#include "platform/posix/hostfs/host_errors.h"
#include "platform/posix/layer_state.h"
#include "platform/posix/posix_internal.h"

namespace {

constexpr size_t kReadBufferSize = kFileBufferSize;
constexpr uint64_t kLastOffset = INT64_MAX;  // pread cannot go further

OpenFile (&files)[kOpenLimit] = layer.files.files;

// The backend's file numbers are the indexes of the table; the DOS handles
// are given out above it (drive_backend.cpp).
OpenFile* FileOf(int file) {
  if (file < 0 || file >= kOpenLimit || files[file].fd < 0) {
    errorNumber = kDosErrInvalidHandle;
    return nullptr;
  }
  return &files[file];
}

int OpenFlags(const char* mode) {
  // Without blocking: a fifo must not hang the program at open.
  const int common = O_CLOEXEC | O_NONBLOCK;
  if (std::strcmp(mode, "rb") == 0) return O_RDONLY | common;
  // Cut only once the file is locked (TakeForWriting): another run's listing
  // is never emptied by the open that it refuses.
  if (std::strcmp(mode, "wb") == 0) return O_WRONLY | O_CREAT | common;
  if (std::strcmp(mode, "ab") == 0) return O_WRONLY | O_CREAT | O_APPEND | common;
  return -1;
}

std::string DirectoryOf(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// 0, or the DOS error for a file that cannot be used in this mode.
int CheckOpened(int fd, bool writing) {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    SetErrorFromHost(errno);
    return errorNumber;
  }
  if (S_ISDIR(st.st_mode)) {
    SetErrorFromHost(EISDIR);
    return kDosErrAccessDenied;
  }
  // Archives are read only from regular files: a fifo or device named X.ZIP
  // is refused.
  if (!writing) return S_ISREG(st.st_mode) ? 0 : kDosErrAccessDenied;
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    SetErrorFromHost(errno);
    return errorNumber;
  }
  return 0;
}

// A file to be written is locked for as long as it is open, so that two
// runs never interleave their lines in one listing; "wb" then empties it.
// A file system without locks leaves it unlocked. An empty file is left as
// it is: ext4 writes a truncated file out when it is closed, a millisecond
// for a new listing.
int TakeForWriting(int fd, bool truncate) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    SetErrorFromHost(errno);
    return kDosErrSharingViolation;
  }
  struct stat st;
  if (truncate && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      ::ftruncate(fd, 0) != 0) {
    SetErrorFromHost(errno);
    return errorNumber;
  }
  return 0;
}

int OpenHost(const std::string& hostPath, int flags, bool writing) {
  int fd = ::open(hostPath.c_str(), flags, 0666);
  if (fd < 0) {
    // A missing name when creating means a directory on the way is missing
    // (or a dangling link points into one).
    if (writing && errno == ENOENT)
      SetErrorFromHost(ENOENT, kDosErrPathNotFound);
    else
      SetErrorFromHost(errno);
    return -1;
  }
  int error = CheckOpened(fd, writing);
  if (!error && writing) error = TakeForWriting(fd, !(flags & O_APPEND));
  if (error) {
    ::close(fd);
    errorNumber = error;
    return -1;
  }
  return fd;
}

// The first free entry of the table, or -1 with errorNumber set.
int FreeEntry() {
  for (int index = 0; index < kOpenLimit; ++index)
    if (files[index].fd < 0) return index;
  errorNumber = kDosErrTooManyOpen;
  return -1;
}

// Opens hostPath into a free entry; hostDir is its directory as the view
// cache names it. The entry's index, or -1 with errorNumber set.
int OpenEntry(const std::string& hostPath, const std::string& hostDir, const char* mode) {
  int flags = OpenFlags(mode);
  if (flags < 0) {
    errorNumber = kDosErrGeneralFailure;
    return -1;
  }
  int index = FreeEntry();
  if (index < 0) return -1;
  bool writing = mode[0] != 'r';
  int fd = OpenHost(hostPath, flags, writing);
  if (fd < 0) return -1;
  OpenFile& file = files[index];
  file.fd = fd;
  file.writing = writing;
  file.hostDir = hostDir;
  file.offset = file.bufferStart = 0;
  file.bufferLength = 0;
  if (writing) ForgetDirectoryView(file.hostDir);
  return index;
}

// Serves a read from the buffer, refilling it with pread; large reads past
// the buffer go straight to the caller's memory.
long ReadBuffered(OpenFile* file, unsigned char* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    if (file->offset >= file->bufferStart &&
        file->offset < file->bufferStart + file->bufferLength) {
      size_t at = static_cast<size_t>(file->offset - file->bufferStart);
      size_t count = std::min(file->bufferLength - at, n - done);
      std::memcpy(out + done, file->buffer + at, count);
      file->offset += count;
      done += count;
      continue;
    }
    if (file->offset > kLastOffset) break;
    bool direct = n - done >= kReadBufferSize;
    unsigned char* into = direct ? out + done : file->buffer;
    size_t want = direct ? n - done : kReadBufferSize;
    ssize_t got = ::pread(file->fd, into, want, static_cast<off_t>(file->offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      SetErrorFromHost(errno);
      return done > 0 ? static_cast<long>(done) : -1;
    }
    if (got == 0) break;
    if (direct) {
      file->offset += static_cast<uint64_t>(got);
      done += static_cast<size_t>(got);
    } else {
      file->bufferStart = file->offset;
      file->bufferLength = static_cast<size_t>(got);
    }
  }
  return static_cast<long>(done);
}

// Writes all n bytes; false with errorNumber set from the failure itself.
bool WriteAll(OpenFile* file, const unsigned char* bytes, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t wrote = ::write(file->fd, bytes + done, n - done);
    if (wrote < 0 && errno == EINTR) {
      // A write blocked on a pipe gives way to a signal that ends the run:
      // the line it was writing is not in the file.
      PosixActOnSignals();
      continue;
    }
    if (wrote <= 0) {
      SetErrorFromHost(wrote < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return true;
}

// Writes out what waits in a writing file's buffer.
bool FlushPending(OpenFile* file) {
  size_t pending = file->bufferLength;
  file->bufferLength = 0;
  return WriteAll(file, file->buffer, pending);
}

}  // namespace

int HostDirOpenFile(const char* name, const char* mode) {
  if (OpenFlags(mode) < 0) {
    errorNumber = kDosErrGeneralFailure;
    return -1;
  }
  if (FreeEntry() < 0) return -1;
  std::string hostPath;
  if (int error = ResolveDosFile(name, &hostPath)) {
    SetErrorFromHost(0, error);  // the DOS path's own fault: no host reason
    return -1;
  }
  return OpenEntry(hostPath, DirectoryOf(hostPath), mode);
}

int HostDirOpenByHostPath(const char* hostPath, const char* mode) {
  if (!hostPath[0]) {
    SetErrorFromHost(ENOENT, mode[0] == 'r' ? kDosErrFileNotFound : kDosErrPathNotFound);
    return -1;
  }
  // The directory's name for the view cache, lexically: no host call but
  // getcwd for a relative path.
  std::string absolute = hostPath;
  if (absolute[0] != '/') {
    char cwd[PATH_MAX];
    absolute = (::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string()) + "/" + absolute;
  }
  return OpenEntry(hostPath, DirectoryOf(NormalHostPath(absolute)), mode);
}

long HostDirWriteFile(int handle, const void* data, size_t n) {
  OpenFile* file = FileOf(handle);
  if (!file) return -1;
  if (!file->writing) {
    errorNumber = kDosErrAccessDenied;
    return -1;
  }
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  // The pieces of a line wait in the buffer for the line's end and go out in
  // one write: a failure is still reported at the line it hits, and a line
  // is never left half written by an interruption between its pieces.
  if (file->bufferLength + n > kReadBufferSize && !FlushPending(file)) return -1;
  if (n > kReadBufferSize) return WriteAll(file, bytes, n) ? static_cast<long>(n) : -1;
  std::memcpy(file->buffer + file->bufferLength, bytes, n);
  file->bufferLength += n;
  if (n > 0 && bytes[n - 1] == '\n' && !FlushPending(file)) return -1;
  return static_cast<long>(n);
}

long HostDirReadFile(int handle, void* data, size_t n) {
  OpenFile* file = FileOf(handle);
  if (!file) return -1;
  if (file->writing) {
    errorNumber = kDosErrAccessDenied;
    return -1;
  }
  return ReadBuffered(file, static_cast<unsigned char*>(data), n);
}

bool HostDirSeekForward(int handle, uint64_t distance) {
  OpenFile* file = FileOf(handle);
  if (!file) return false;
  if (file->writing) {
    if (distance > kLastOffset || ::lseek(file->fd, static_cast<off_t>(distance), SEEK_CUR) < 0) {
      SetErrorFromHost(distance > kLastOffset ? EINVAL : errno);
      return false;
    }
    return true;
  }
  // Only the position moves: the buffer still serves it when it covers it,
  // and a position past the end reads 0 bytes.
  file->offset = distance > UINT64_MAX - file->offset ? UINT64_MAX : file->offset + distance;
  return true;
}

bool HostDirSeekFromStart(int handle, uint64_t offset) {
  OpenFile* file = FileOf(handle);
  if (!file) return false;
  if (file->writing) {
    if (!FlushPending(file)) return false;
    if (offset > kLastOffset || ::lseek(file->fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
      SetErrorFromHost(offset > kLastOffset ? EINVAL : errno);
      return false;
    }
    return true;
  }
  // As for a forward seek: the buffer still serves the new position when it
  // covers it.
  file->offset = offset;
  return true;
}

bool HostDirSeekToEnd(int handle, uint64_t* position) {
  OpenFile* file = FileOf(handle);
  if (!file) return false;
  if (file->writing && !FlushPending(file)) return false;
  off_t end = ::lseek(file->fd, 0, SEEK_END);
  if (end < 0) {
    SetErrorFromHost(errno);
    return false;
  }
  *position = static_cast<uint64_t>(end);
  if (!file->writing) file->offset = *position;
  return true;
}

int HostDirCloseFile(int handle) {
  OpenFile* file = FileOf(handle);
  if (!file) return -1;
  bool flushed = !file->writing || FlushPending(file);
  int flushError = errorNumber;
  int result = ::close(file->fd);
  int error = errno;
  file->fd = -1;
  if (file->writing) ForgetDirectoryView(file->hostDir);
  if (!flushed) {
    errorNumber = flushError;
    return -1;
  }
  // Linux has closed the descriptor even when close() was interrupted.
  if (result != 0 && error != EINTR) {
    SetErrorFromHost(error);
    return -1;
  }
  return 0;
}

bool HostDirSetFileLength(int handle, uint64_t length) {
  OpenFile* file = FileOf(handle);
  if (!file) return false;
  if (!file->writing) {
    errorNumber = kDosErrAccessDenied;
    return false;
  }
  file->bufferLength = 0;  // the unwritten part of a line goes with the rest
  struct stat st;
  if (::fstat(file->fd, &st) != 0) {
    SetErrorFromHost(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) return true;
  // A file of that length already is left uncut (see TakeForWriting).
  bool cut = static_cast<uint64_t>(st.st_size) != length;
  if (length > kLastOffset || (cut && ::ftruncate(file->fd, static_cast<off_t>(length)) != 0) ||
      ::lseek(file->fd, static_cast<off_t>(length), SEEK_SET) < 0) {
    SetErrorFromHost(length > kLastOffset ? EINVAL : errno);
    return false;
  }
  ForgetDirectoryView(file->hostDir);
  return true;
}

bool HostDirDeleteFile(const char* name) {
  std::string hostPath;
  if (int error = ResolveDosFile(name, &hostPath)) {
    errorNumber = error;
    return false;
  }
  if (::unlink(hostPath.c_str()) != 0) {
    SetErrorFromHost(errno);
    return false;
  }
  ForgetDirectoryView(DirectoryOf(hostPath));
  return true;
}

void CloseAllHostDirFiles() {
  // Also called from signal handlers: only close(), nothing that allocates.
  // What waits in a buffer is at most part of a line, and is dropped.
  for (OpenFile& file : files) {
    if (file.fd < 0) continue;
    ::close(file.fd);
    file.fd = -1;
  }
}
