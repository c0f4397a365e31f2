// The image reader's view of a container: its disk's bytes.
#include "platform/posix/imagefs/image_bytes.h"

#include <cerrno>

#include "images/image_source.h"
#include "platform/posix/containers/container_image.h"

int OpenContainerSource(const std::string& path, int fd, ImageSource* source) {
  ContainerKind kind = ContainerKindOfFd(fd);
  if (kind == ContainerKind::kNone) return -1;
  std::string reason;
  ContainerHandle image = OpenContainerOfKind(kind, path, &reason);
  if (!image) return EIO;
  source->size = ContainerMediaSize(*image);
  source->container = image.release();
  return 0;
}

namespace {

// A reader's reason names the container's file first; the messages that
// use it name the file already.
std::string WithoutPath(const std::string& path, const std::string& reason) {
  const std::string named = path + ": ";
  return reason.compare(0, named.size(), named) == 0 ? reason.substr(named.size()) : reason;
}

}  // namespace

size_t ReadContainerSource(ImageSource* source, uint64_t offset, uint8_t* out, size_t n) {
  ContainerImage* container = source->container;
  std::string reason;
  int64_t got = ReadContainer(*container, offset, out, n, &reason);
  if (got >= 0) return static_cast<size_t>(got);
  // Where the whole piece cannot be read, the sectors before the fault can.
  size_t done = 0;
  for (const size_t sector = 512; done < n;) {
    size_t count = n - done < sector ? n - done : sector;
    if (ReadContainer(*container, offset + done, out + done, count, &reason) !=
        static_cast<int64_t>(count)) {
      break;
    }
    done += count;
  }
  ++source->faults;
  source->fault = WithoutPath(source->path, reason);
  return done;
}

void ReadContainerSourceAhead(ContainerImage* container, const uint64_t* offsets, size_t count) {
  ReadContainerAhead(*container, offsets, count);
}

void CloseContainerSource(ImageSource* source) {
  CloseContainer(source->container);
  source->container = nullptr;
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
