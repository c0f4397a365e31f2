// The reader process's side: the container opened by its library, then the
// program's requests answered from it, one at a time, until the program
// closes its end of the socket.
#include <algorithm>

#include "platform/posix/containers/reader/container_libs.h"
#include "platform/posix/containers/reader_protocol.h"

namespace {

// Fills the window with size bytes of the disk from offset.
int64_t ReadIntoWindow(LibraryImage& image, const Request& request, uint8_t* window,
                       std::string* error) {
  if (request.offset >= image.mediaSize) return 0;
  size_t size = request.size < kWindowBytes ? request.size : kWindowBytes;
  if (size > image.mediaSize - request.offset) size = image.mediaSize - request.offset;
  size_t done = 0;
  while (done < size) {
    int64_t got = image.ReadAt(request.offset + done, window + done, size - done, error);
    if (got <= 0) {
      // Within the media size a short read is a container cut short.
      if (got == 0) *error = "the container ends before the disk it holds";
      return -1;
    }
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

// Reads the blocks whose numbers follow a read-ahead request, each into its
// own part of the window; how many were read whole, or -1 when the request
// is nonsense. Blocks that follow each other on the disk go in one read of
// the library (its lookups and decompression run once for them); where that
// read fails, they are read one by one up to the first that fails.
int64_t ReadBlocksAhead(int channel, LibraryImage& image, const Request& request, uint8_t* window,
                        std::string* error) {
  uint64_t numbers[kPrefetchBlocks];
  if (request.blocks > kPrefetchBlocks ||
      !ReceiveAll(channel, numbers, request.blocks * sizeof numbers[0], -1)) {
    return -1;
  }
  const uint64_t count = request.blocks, blocksOnDisk = image.mediaSize / kAheadBytes;
  uint64_t whole = 0;
  while (whole < count && numbers[whole] <= blocksOnDisk) {
    uint64_t run = 1;
    while (whole + run < count && numbers[whole + run] == numbers[whole] + run) ++run;
    uint64_t start = numbers[whole] * kAheadBytes;
    if (start >= image.mediaSize) break;
    Request piece = {start, std::min<uint64_t>(run * kAheadBytes, image.mediaSize - start), 0};
    if (run > 1 && ReadIntoWindow(image, piece, window + whole * kAheadBytes, error) ==
                       static_cast<int64_t>(piece.size)) {
      whole += run;
      continue;
    }
    piece.size = std::min<uint64_t>(kAheadBytes, image.mediaSize - start);
    if (ReadIntoWindow(image, piece, window + whole * kAheadBytes, error) !=
        static_cast<int64_t>(piece.size)) {
      break;
    }
    ++whole;
  }
  return static_cast<int64_t>(whole);
}

}  // namespace

void ServeReads(int channel, uint8_t* window, const LibraryOpener& open) {
  std::string error;
  LibraryPtr image = open(&error);
  if (!image) {
    SendAnswer(channel, -1, 0, error);
    return;
  }
  if (!SendAnswer(channel, 0, image->mediaSize, "")) return;
  Request request{};
  while (ReceiveAll(channel, &request, sizeof request, -1)) {
    error.clear();
    if (request.blocks == 0) {
      int64_t got = ReadIntoWindow(*image, request, window, &error);
      if (!SendAnswer(channel, got, 0, got < 0 ? error : "")) return;
      continue;
    }
    int64_t whole = ReadBlocksAhead(channel, *image, request, window, &error);
    if (whole < 0 || !SendAnswer(channel, whole, 0, "")) return;
  }
}
