// Image bytes through a cache of 4 KiB blocks read with pread; reads of a
// block or more go straight from the image into the caller's memory.
#include "images/image_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/posix/imagefs/image_bytes.h"

namespace {

// pread in full, retried after signals; the count read. A read that fails
// is the source's fault.
size_t ReadHost(ImageSource* source, uint64_t offset, uint8_t* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t got = ::pread(source->fd, out + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ++source->faults;
      source->fault = std::strerror(errno);
    }
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

size_t ReadRaw(ImageSource* source, uint64_t offset, uint8_t* out, size_t n) {
  if (offset >= source->size) return 0;
  n = static_cast<size_t>(std::min<uint64_t>(n, source->size - offset));
  if (source->memory) {
    std::memcpy(out, source->memory + offset, n);
    return n;
  }
  if (!source->container) return ReadHost(source, offset, out, n);
  return ReadContainerSource(source, offset, out, n);
}

const ImageBlock* CachedBlock(ImageSource* source, uint64_t number) {
  ImageBlock* oldest = &source->cache[0];
  for (ImageBlock& block : source->cache) {
    if (block.number == number) {
      block.lastUse = ++source->useClock;
      return &block;
    }
    if (block.lastUse < oldest->lastUse) oldest = &block;
  }
  oldest->number = number;
  oldest->lastUse = ++source->useClock;
  uint64_t faults = source->faults;
  oldest->length = ReadRaw(source, number * kImageBlockSize, oldest->bytes, kImageBlockSize);
  // A block that could not be read whole is read again when it is wanted.
  if (source->faults != faults) oldest->number = UINT64_MAX, oldest->lastUse = 0;
  return oldest;
}

}  // namespace

int OpenImageFile(const std::string& path, ImageSource* source) {
  CloseImage(source);
  // O_NOATIME keeps the image's access time; only its owner may ask for it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  source->path = path;
  struct stat st;
  int error = ::fstat(fd, &st) != 0                        ? errno
              : S_ISDIR(st.st_mode)                        ? EISDIR
              : S_ISREG(st.st_mode) || S_ISBLK(st.st_mode) ? 0
                                                           : EINVAL;
  if (error) {
    ::close(fd);
    return error;
  }
  // A VHD, VMDK, QCOW or E01 file is read as the disk it holds.
  if (int held = OpenContainerSource(path, fd, source); held >= 0) {
    ::close(fd);
    return held;
  }
  off_t end = ::lseek(fd, 0, SEEK_END);
  source->fd = fd;
  source->size = end > 0 ? static_cast<uint64_t>(end) : 0;
  return 0;
}

void UseImageMemory(const uint8_t* bytes, size_t n, ImageSource* source) {
  CloseImage(source);
  source->memory = bytes;
  source->size = n;
}

ImageSource::~ImageSource() { CloseImage(this); }

void CloseImage(ImageSource* source) {
  CloseContainerSource(source);
  if (source->fd >= 0) ::close(source->fd);
  source->fd = -1;
  source->memory = nullptr;
  source->size = 0;
  source->path.clear();
  source->faults = 0;
  source->fault.clear();
  for (ImageBlock& block : source->cache) block.number = UINT64_MAX, block.lastUse = 0;
}

void ReadImageAhead(ImageSource* source, const uint64_t* offsets, size_t count) {
  if (source->container) ReadContainerSourceAhead(source->container, offsets, count);
}

size_t ReadImage(ImageSource* source, uint64_t offset, void* out, size_t n) {
  uint8_t* into = static_cast<uint8_t*>(out);
  // Memory needs no cache, and large reads skip it.
  if (source->memory || n >= kImageBlockSize) return ReadRaw(source, offset, into, n);
  size_t done = 0;
  while (done < n) {
    uint64_t at = offset + done;
    if (at < offset || at >= source->size) break;
    const ImageBlock* block = CachedBlock(source, at / kImageBlockSize);
    size_t within = static_cast<size_t>(at % kImageBlockSize);
    if (within >= block->length) break;
    size_t count = std::min(block->length - within, n - done);
    std::memcpy(into + done, block->bytes + within, count);
    done += count;
  }
  return done;
}
