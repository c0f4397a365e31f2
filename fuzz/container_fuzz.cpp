// Fuzzes the container path with QCOW, VHD and VHDX containers held in
// memory (the libraries that read from memory): opening never crashes, a
// failure is one line, an opened container's disk reads stay within the
// buffer and the media size, and the reader process that runs the library
// makes no sanitizer report.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_require.h"
#include "platform/posix/containers/container_image.h"

namespace {

// The reader process writes to the standard error it is started with, and a
// sanitizer report there ends only that process: the program goes on with a
// one-line reason. It is started with a file of its own as standard error,
// read once the reader has ended; a report there is this target's finding.
class ReaderErrors {
 public:
  ReaderErrors() : file_(memfd_create("reader-stderr", MFD_CLOEXEC)), saved_(dup(2)) {}
  ~ReaderErrors() {
    if (file_ >= 0) close(file_);
    if (saved_ >= 0) close(saved_);
  }
  // While the reader process is started.
  void Divert() const {
    if (file_ >= 0) dup2(file_, 2);
  }
  void Restore() const {
    if (saved_ >= 0) dup2(saved_, 2);
  }
  // What the reader wrote, passed on to the real standard error.
  std::string Written() const {
    std::string text;
    char chunk[4096];
    ssize_t got;
    for (off_t at = 0; file_ >= 0 && (got = pread(file_, chunk, sizeof chunk, at)) > 0; at += got)
      text.append(chunk, static_cast<size_t>(got));
    if (!text.empty() && write(2, text.data(), text.size()) < 0) text += "(not passed on)";
    return text;
  }

 private:
  int file_, saved_;
};

bool IsSanitizerReport(const std::string& text) {
  return text.find("Sanitizer") != std::string::npos ||
         text.find("runtime error:") != std::string::npos;
}

bool OneLineNamingMemory(const std::string& reason) {
  return reason.rfind("(memory): ", 0) == 0 && reason.find('\n') == std::string::npos &&
         reason.size() < 400;
}

// Reads the first 64 KiB and the last sectors of the disk, and a piece at
// an offset the input chooses, told to the reader to read ahead first.
void ReadSome(ContainerImage& image, const uint8_t* data, size_t size) {
  const uint64_t mediaSize = ContainerMediaSize(image);
  uint64_t chosen = 0;
  for (size_t at = 0; at < 8 && at < size; ++at) chosen = chosen << 8 | data[size - 1 - at];
  const uint64_t offsets[] = {0, mediaSize > 4096 ? mediaSize - 4096 : 0,
                              mediaSize ? chosen % mediaSize : 0};
  std::vector<uint8_t> buffer(65536 + 16, 0xA5);
  // The reader reads the same places ahead first, and past the end.
  const uint64_t ahead[] = {offsets[2], offsets[1], offsets[0] + 65536, mediaSize, chosen};
  ReadContainerAhead(image, ahead, std::size(ahead));
  for (uint64_t offset : offsets) {
    std::string reason;
    int64_t got = ReadContainer(image, offset, buffer.data(), 65536, &reason);
    Require(got >= -1 && got <= 65536, "a read returns -1 or at most what was asked");
    Require(got < 0 || static_cast<uint64_t>(got) <= mediaSize - std::min(offset, mediaSize),
            "a read ends at the end of the disk");
    Require(got >= 0 || OneLineNamingMemory(reason), "a failed read gives one line");
    for (size_t at = 65536; at < buffer.size(); ++at) {
      Require(buffer[at] == 0xA5, "nothing is written past the buffer");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReaderErrors errors;
  std::string reason;
  errors.Divert();
  ContainerHandle image = OpenContainerInMemory(data, size, &reason);
  errors.Restore();
  if (!image) {
    Require(!IsSanitizerReport(errors.Written()), "the reader process makes no sanitizer report");
    Require(OneLineNamingMemory(reason), "a refused container gives one line");
    return 0;
  }
  Require(reason.empty(), "an opened container has no reason");
  ReadSome(*image, data, size);
  image.reset();  // the reader process has ended: all it wrote is there
  Require(!IsSanitizerReport(errors.Written()), "the reader process makes no sanitizer report");
  return 0;
}
