// Zero-padded libbfio byte sources over a host file or memory.
#if defined(TALVIKON_HAVE_LIBQCOW) || defined(TALVIKON_HAVE_LIBVHDI) || \
    defined(TALVIKON_HAVE_LIBVMDK) || defined(TALVIKON_HAVE_LIBEWF)
#include "platform/posix/containers/reader/container_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/posix/containers/reader/container_libs.h"
#include "platform/posix/read_full_at.h"

namespace {

struct PaddedSource {
  int fd = -1;                     // the host file, or -1 for bytes
  const uint8_t* bytes = nullptr;  // in memory when fd is -1
  uint64_t realSize = 0;
  uint64_t zeroEnd = 0;       // the real size rounded up to a whole granule
  uint64_t reportedSize = 0;  // a granule more than the real size
  uint64_t offset = 0;
  bool padded = false;  // reads past zeroEnd fail, rather than come up short
  // Some libraries read a sector at a time (libvhdi reads a dynamic VHD's
  // data sector by sector, for its bitmap): small reads of a file are
  // served from one block of the file read ahead, made when first needed.
  std::vector<uint8_t> ahead;
  uint64_t aheadStart = 0;
  size_t aheadLength = 0;
};

constexpr size_t kAheadBytes = 65536;
constexpr size_t kSmallRead = 4096;  // reads up to this size go through the block

// Reads size bytes of the file at offset (all within its real size);
// false on an error or a file that changed under the reader.
bool ReadFileBytes(PaddedSource& source, uint8_t* buffer, size_t size, uint64_t offset) {
  int error = 0;
  return ReadFullAt(source.fd, buffer, size, offset, &error) == size;
}

bool ReadThroughBlock(PaddedSource& source, uint8_t* buffer, size_t size, uint64_t offset) {
  bool held = offset >= source.aheadStart && offset - source.aheadStart <= source.aheadLength &&
              size <= source.aheadLength - (offset - source.aheadStart);
  if (!held) {
    if (source.ahead.empty()) source.ahead.resize(kAheadBytes);
    size_t length = static_cast<size_t>(std::min<uint64_t>(kAheadBytes, source.realSize - offset));
    source.aheadLength = 0;
    if (!ReadFileBytes(source, source.ahead.data(), length, offset)) return false;
    source.aheadStart = offset;
    source.aheadLength = length;
  }
  std::memcpy(buffer, source.ahead.data() + (offset - source.aheadStart), size);
  return true;
}

PaddedSource* Source(intptr_t* handle) { return reinterpret_cast<PaddedSource*>(handle); }

int FreeSource(intptr_t** handle, libbfio_error_t**) {
  PaddedSource* source = Source(*handle);
  if (source != nullptr && source->fd >= 0) close(source->fd);
  delete source;
  *handle = nullptr;
  return 1;
}

int CloneSource(intptr_t** destination, intptr_t* from, libbfio_error_t**) {
  auto* copy = new PaddedSource(*Source(from));
  if (copy->fd >= 0) copy->fd = fcntl(copy->fd, F_DUPFD_CLOEXEC, 0);
  if (Source(from)->fd >= 0 && copy->fd < 0) {
    delete copy;
    return -1;
  }
  *destination = reinterpret_cast<intptr_t*>(copy);
  return 1;
}

// The source is opened before the handle is made and closed when it is freed.
int OpenSource(intptr_t*, int flags, libbfio_error_t**) {
  return (flags & LIBBFIO_ACCESS_FLAG_WRITE) ? -1 : 1;
}
int CloseSource(intptr_t*, libbfio_error_t**) { return 0; }
int SourceExists(intptr_t*, libbfio_error_t**) { return 1; }
int SourceIsOpen(intptr_t*, libbfio_error_t**) { return 1; }

int SourceSize(intptr_t* handle, size64_t* size, libbfio_error_t**) {
  *size = Source(handle)->reportedSize;
  return 1;
}

off64_t SeekSource(intptr_t* handle, off64_t offset, int whence, libbfio_error_t**) {
  PaddedSource* source = Source(handle);
  int64_t base = whence == SEEK_SET   ? 0
                 : whence == SEEK_CUR ? static_cast<int64_t>(source->offset)
                 : whence == SEEK_END ? static_cast<int64_t>(source->reportedSize)
                                      : -1;
  if (base < 0 || offset < -base) return -1;
  source->offset = static_cast<uint64_t>(base + offset);
  return static_cast<off64_t>(source->offset);
}

// An unpadded source reads as a file does, short at its end. A padded one
// reads the real bytes, then zeros up to the granule boundary; a read that
// goes beyond that fails, as a read past the end of the container.
ssize_t ReadSource(intptr_t* handle, uint8_t* buffer, size_t size, libbfio_error_t**) {
  PaddedSource* source = Source(handle);
  if (size == 0) return 0;
  if (!source->padded) {
    if (source->offset >= source->realSize) return 0;
    size = static_cast<size_t>(std::min<uint64_t>(size, source->realSize - source->offset));
  } else if (source->offset >= source->zeroEnd || size > source->zeroEnd - source->offset) {
    return -1;
  }
  size_t real = 0;
  if (source->offset < source->realSize) {
    uint64_t realLeft = source->realSize - source->offset;
    real = size < realLeft ? size : static_cast<size_t>(realLeft);
  }
  if (source->fd < 0) {
    if (real > 0) std::memcpy(buffer, source->bytes + source->offset, real);
  } else if (real > 0) {
    bool read = real <= kSmallRead ? ReadThroughBlock(*source, buffer, real, source->offset)
                                   : ReadFileBytes(*source, buffer, real, source->offset);
    if (!read) return -1;
  }
  std::memset(buffer + real, 0, size - real);
  source->offset += size;
  return static_cast<ssize_t>(size);
}

ssize_t WriteSource(intptr_t*, const uint8_t*, size_t, libbfio_error_t**) { return -1; }

void SetSizes(PaddedSource* source, uint64_t realSize, uint64_t granule) {
  source->realSize = realSize;
  uint64_t cut = granule == 0 ? 0 : realSize % granule;
  source->zeroEnd = cut == 0 ? realSize : realSize + (granule - cut);
  source->reportedSize = realSize + granule;
  source->padded = granule > 0;
}

libbfio_handle_t* Handle(PaddedSource* source, std::string* error) {
  libbfio_handle_t* handle = nullptr;
  libbfio_error_t* failure = nullptr;
  if (libbfio_handle_initialize(&handle, reinterpret_cast<intptr_t*>(source), FreeSource,
                                CloneSource, OpenSource, CloseSource, ReadSource, WriteSource,
                                SeekSource, SourceExists, SourceIsOpen, SourceSize,
                                LIBBFIO_FLAG_IO_HANDLE_MANAGED, &failure) != 1) {
    libbfio_error_free(&failure);
    intptr_t* raw = reinterpret_cast<intptr_t*>(source);
    FreeSource(&raw, nullptr);
    *error = "cannot make a reader for it";
    return nullptr;
  }
  return handle;
}

}  // namespace

libbfio_handle_t* PaddedFileIo(const std::string& path, uint64_t granule, std::string* error) {
  int fd = OpenHostFileToRead(path);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = std::string("cannot be read (") + std::strerror(fd < 0 ? errno : EINVAL) + ")";
    if (fd >= 0) close(fd);
    return nullptr;
  }
  auto* source = new PaddedSource;
  source->fd = fd;
  SetSizes(source, static_cast<uint64_t>(st.st_size), granule);
  return Handle(source, error);
}

libbfio_pool_t* FilePool(const std::vector<std::string>& paths, std::string* error) {
  libbfio_pool_t* pool = nullptr;
  if (libbfio_pool_initialize(&pool, 0, LIBBFIO_POOL_UNLIMITED_NUMBER_OF_OPEN_HANDLES, nullptr) !=
      1) {
    *error = "cannot make a reader for it";
    return nullptr;
  }
  for (const std::string& path : paths) {
    libbfio_handle_t* handle = PaddedFileIo(path, 0, error);
    int entry = 0;
    if (handle == nullptr ||
        libbfio_pool_append_handle(pool, &entry, handle, LIBBFIO_OPEN_READ, nullptr) != 1) {
      if (handle == nullptr) *error = "file " + ShownName(path) + " " + *error;
      if (handle != nullptr) libbfio_handle_free(&handle, nullptr);
      if (handle != nullptr) *error = "cannot make a reader for it";
      libbfio_pool_free(&pool, nullptr);
      return nullptr;
    }
  }
  return pool;
}

bool ReadIoBytes(libbfio_handle_t* io, uint64_t offset, void* buffer, size_t size) {
  if (libbfio_handle_seek_offset(io, static_cast<off64_t>(offset), SEEK_SET, nullptr) < 0)
    return false;
  return libbfio_handle_read_buffer(io, static_cast<uint8_t*>(buffer), size, nullptr) ==
         static_cast<ssize_t>(size);
}

libbfio_handle_t* PaddedMemoryIo(const uint8_t* bytes, size_t size, uint64_t granule,
                                 std::string* error) {
  auto* source = new PaddedSource;
  source->bytes = bytes;
  SetSizes(source, size, granule);
  return Handle(source, error);
}

#endif
