// The byte sources of image files: the host file itself, or the disk its
// container holds.
#include "platform/posix/imagefs/image_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/containers/container_image.h"
#include "platform/posix/read_full_at.h"

namespace {

// A host image file, read with pread in full, retried after signals.
class FileBytes : public ImageBytes {
 public:
  explicit FileBytes(int fd) : fd_(fd) {}
  ~FileBytes() override { ::close(fd_); }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  size_t ReadAt(uint64_t offset, uint8_t* out, size_t n, std::string* fault) override {
    int error = 0;
    size_t done = ReadFullAt(fd_, out, n, offset, &error);
    if (error) *fault = std::strerror(error);
    return done;
  }

 private:
  int fd_;
};

// A reader's reason names the container's file first; the messages that
// use it name the file already.
std::string WithoutPath(const std::string& path, const std::string& reason) {
  const std::string named = path + ": ";
  return reason.compare(0, named.size(), named) == 0 ? reason.substr(named.size()) : reason;
}

// The disk a container holds, read through its reader process.
class ContainerBytes : public ImageBytes {
 public:
  ContainerBytes(ContainerHandle image, std::string path)
      : image_(std::move(image)), path_(std::move(path)) {}

  size_t ReadAt(uint64_t offset, uint8_t* out, size_t n, std::string* fault) override {
    std::string reason;
    int64_t got = ReadContainer(*image_, offset, out, n, &reason);
    if (got >= 0) return static_cast<size_t>(got);
    // Where the whole piece cannot be read, the sectors before the fault can.
    size_t done = 0;
    for (const size_t sector = 512; done < n;) {
      size_t count = n - done < sector ? n - done : sector;
      if (ReadContainer(*image_, offset + done, out + done, count, &reason) !=
          static_cast<int64_t>(count)) {
        break;
      }
      done += count;
    }
    *fault = WithoutPath(path_, reason);
    return done;
  }

  void ReadAhead(const uint64_t* offsets, size_t count) override {
    ReadContainerAhead(*image_, offsets, count);
  }

 private:
  ContainerHandle image_;
  std::string path_;
};

}  // namespace

int OpenImageFile(const std::string& path, ImageSource* source) {
  CloseImage(source);
  // O_NOATIME keeps the image's access time; only its owner may ask for it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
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
  if (ContainerKind kind = ContainerKindOfFd(fd); kind != ContainerKind::kNone) {
    ::close(fd);
    std::string reason;
    ContainerHandle image = OpenContainerOfKind(kind, path, &reason);
    if (!image) return EIO;
    uint64_t size = ContainerMediaSize(*image);
    UseImageBytes(std::make_unique<ContainerBytes>(std::move(image), path), size, path, source);
    return 0;
  }
  off_t end = ::lseek(fd, 0, SEEK_END);
  UseImageBytes(std::make_unique<FileBytes>(fd), end > 0 ? static_cast<uint64_t>(end) : 0, path,
                source);
  return 0;
}

int OpenDiskImage(const std::string& path, DiskImage* image) {
  image->volumes.clear();
  image->kind = ImageKind::kNone;
  if (int error = OpenImageFile(path, image->source.get())) return error;
  ProbeDiskImage(image);
  return 0;
}

const char* ContainerProblem(const std::string& path) {
  static std::string problem;
  if (ContainerKindOfFile(path) == ContainerKind::kNone) return nullptr;
  std::string reason;
  ContainerHandle image = OpenContainer(path, &reason);
  // A container that opens but whose disk cannot be read from its first
  // sector on is named for what its library says, not for the bytes it
  // could not give.
  uint8_t first[512];
  if (image && ReadContainer(*image, 0, first, sizeof first, &reason) >= 0) return nullptr;
  // The warning names the file already.
  problem = WithoutPath(path, reason);
  return problem.c_str();
}
