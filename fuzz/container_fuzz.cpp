// Fuzzes the container path with QCOW, VHD and VHDX containers held in
// memory (the libraries that read from memory): opening never crashes, a
// failure is one line, and an opened container's disk reads stay within the
// buffer and the media size.
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_require.h"
#include "platform/posix/container_image.h"

namespace {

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
  std::string reason;
  ContainerHandle image = OpenContainerInMemory(data, size, &reason);
  if (!image) {
    Require(OneLineNamingMemory(reason), "a refused container gives one line");
    return 0;
  }
  Require(reason.empty(), "an opened container has no reason");
  ReadSome(*image, data, size);
  return 0;
}
