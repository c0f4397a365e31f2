// Expert Witness evidence files (.E01, split sets .E01 .E02 ...) through
// libewf, opened from their first segment; the segments are read through
// the program's own file sources (container_io.h).
#include "platform/posix/containers/reader/container_libs.h"

#ifdef TALVIKON_HAVE_LIBEWF
// The library's Basic File IO entry points are declared only for programs
// that say they use libbfio.
#define HAVE_LIBBFIO 1
#include <libbfio.h>
#include <libewf.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/posix/containers/reader/container_io.h"

namespace {

std::string TakeError(libewf_error_t** error) {
  return TakeLibraryError(error, libewf_error_backtrace_sprint, libewf_error_free);
}

// Chunks decompressed by the library, kept: the program's blocks are
// smaller than a chunk and come in any order, and the library's own cache
// let go of chunks before their last block was read, so they were inflated
// again.
constexpr size_t kKeptChunks = 64;
constexpr uint64_t kLargestChunk = 1 << 20;

struct KeptChunk {
  uint64_t number = UINT64_MAX;  // UINT64_MAX: empty
  uint64_t lastUse = 0;
};

struct EwfImage final : LibraryImage {
  libbfio_pool_t* segments = nullptr;  // the segment files; outlives handle
  libewf_handle_t* handle = nullptr;
  uint32_t checksumErrors = 0;  // seen so far; the library counts them
  uint64_t chunkSize = 0;       // 0: chunks are not kept
  std::array<KeptChunk, kKeptChunks> kept;
  std::vector<uint8_t> keptBytes;  // chunkSize bytes for each kept chunk
  uint64_t useClock = 0;

  ~EwfImage() override {
    if (handle != nullptr) {
      libewf_handle_close(handle, nullptr);
      libewf_handle_free(&handle, nullptr);
    }
    if (segments != nullptr) libbfio_pool_free(&segments, nullptr);
  }

  int64_t ReadAt(uint64_t offset, void* buffer, size_t size, std::string* error) override {
    if (chunkSize == 0) return ReadByLibrary(offset, buffer, size, offset, error);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < size && offset + done < mediaSize) {
      uint64_t at = offset + done;
      const uint8_t* chunk = Chunk(at / chunkSize, offset, error);
      if (chunk == nullptr) return -1;
      size_t within = static_cast<size_t>(at % chunkSize);
      size_t count = static_cast<size_t>(
          std::min<uint64_t>({size - done, chunkSize - within, mediaSize - at}));
      std::memcpy(out + done, chunk + within, count);
      done += count;
    }
    return static_cast<int64_t>(done);
  }

  // The bytes of chunk number, read whole when not kept; nullptr with the
  // reason (naming the offset asked for) when the library fails.
  const uint8_t* Chunk(uint64_t number, uint64_t asked, std::string* error) {
    KeptChunk* slot = &kept[0];
    for (KeptChunk& chunk : kept) {
      if (chunk.number == number) {
        chunk.lastUse = ++useClock;
        return keptBytes.data() + (&chunk - kept.data()) * chunkSize;
      }
      if (chunk.lastUse < slot->lastUse) slot = &chunk;
    }
    if (keptBytes.empty()) keptBytes.resize(kKeptChunks * chunkSize);
    uint8_t* bytes = keptBytes.data() + (slot - kept.data()) * chunkSize;
    uint64_t start = number * chunkSize;
    size_t length = static_cast<size_t>(std::min<uint64_t>(chunkSize, mediaSize - start));
    slot->number = UINT64_MAX;
    slot->lastUse = 0;
    if (ReadByLibrary(start, bytes, length, asked, error) != static_cast<int64_t>(length)) {
      if (error->empty()) *error = "the container ends before the disk it holds";
      return nullptr;
    }
    slot->number = number;
    slot->lastUse = ++useClock;
    return bytes;
  }

  int64_t ReadByLibrary(uint64_t offset, void* buffer, size_t size, uint64_t asked,
                        std::string* error) {
    libewf_error_t* failure = nullptr;
    ssize_t got =
        libewf_handle_read_random(handle, buffer, size, static_cast<off64_t>(offset), &failure);
    if (got < 0) {
      *error = TakeError(&failure);
      return -1;
    }
    // A chunk whose checksum fails is still returned; its bytes are not the disk's.
    uint32_t errors = 0;
    if (libewf_handle_get_number_of_checksum_errors(handle, &errors, nullptr) == 1 &&
        errors > checksumErrors) {
      checksumErrors = errors;
      *error = "damaged data (a checksum error) near offset " + std::to_string(asked);
      return -1;
    }
    return got;
  }
};

// The segment files of the set that path starts, as the library names them.
struct SegmentNames {
  char** names = nullptr;
  int count = 0;
  ~SegmentNames() {
    if (names != nullptr) libewf_glob_free(names, count, nullptr);
  }
};

bool OpenSet(EwfImage& image, const SegmentNames& set, std::string* error) {
  libewf_error_t* failure = nullptr;
  if (libewf_handle_initialize(&image.handle, &failure) != 1) {
    *error = TakeError(&failure);
    return false;
  }
  std::vector<std::string> names(set.names, set.names + set.count);
  image.segments = FilePool(names, error);
  if (image.segments == nullptr) return false;
  if (libewf_handle_open_file_io_pool(image.handle, image.segments, LIBEWF_OPEN_READ, &failure) !=
      1) {
    *error = TakeError(&failure);
    libewf_handle_free(&image.handle, nullptr);
    return false;
  }
  // The library opens a set with a segment missing or cut short, and marks it.
  if (libewf_handle_segment_files_corrupted(image.handle, nullptr) != 0) {
    *error = "the segment files after " + std::string(set.names[set.count - 1]) +
             " are missing, or a segment is cut short";
    return false;
  }
  size64_t mediaSize = 0;
  if (libewf_handle_get_media_size(image.handle, &mediaSize, &failure) != 1) {
    *error = TakeError(&failure);
    return false;
  }
  image.mediaSize = mediaSize;
  uint32_t sectorsPerChunk = 0, bytesPerSector = 0;
  if (libewf_handle_get_sectors_per_chunk(image.handle, &sectorsPerChunk, nullptr) == 1 &&
      libewf_handle_get_bytes_per_sector(image.handle, &bytesPerSector, nullptr) == 1 &&
      uint64_t{sectorsPerChunk} * bytesPerSector <= kLargestChunk) {
    image.chunkSize = uint64_t{sectorsPerChunk} * bytesPerSector;
  }
  return true;
}

}  // namespace

LibraryPtr OpenEwfContainer(const std::string& path, std::string* error) {
  SegmentNames set;
  libewf_error_t* failure = nullptr;
  if (libewf_glob(path.c_str(), path.size(), LIBEWF_FORMAT_UNKNOWN, &set.names, &set.count,
                  &failure) != 1) {
    *error = TakeError(&failure);
    return nullptr;
  }
  // Segments are opened by the library: a fifo or device named like one must
  // not be.
  for (int index = 0; index < set.count; ++index) {
    if (!IsRegularHostFile(set.names[index])) {
      *error = std::string("segment file ") + set.names[index] + " is not a regular file";
      return nullptr;
    }
  }
  auto image = std::make_unique<EwfImage>();
  if (!OpenSet(*image, set, error)) return nullptr;
  return image;
}

#else

LibraryPtr OpenEwfContainer(const std::string&, std::string* error) {
  *error = "built without libewf";
  return nullptr;
}

#endif
