// Image bytes through a cache of 4 KiB blocks; reads of a block or more go
// straight from the byte source into the caller's memory.
#include "images/image_source.h"

#include <algorithm>
#include <cstring>

namespace {

// The request is first cut to what the image holds: with a size of 10000, 4096 bytes wanted at
// 8192 become 1808. The minimum is taken in 64 bits, so a large remainder is not truncated before
// the comparison.
size_t ReadRaw(ImageSource* source, uint64_t offset, uint8_t* out, size_t n) {
  if (offset >= source->size) return 0;
  n = static_cast<size_t>(std::min<uint64_t>(n, source->size - offset));
  if (source->memory) {
    std::memcpy(out, source->memory + offset, n);
    return n;
  }
  if (!source->bytes) return 0;
  std::string fault;
  size_t got = source->bytes->ReadAt(offset, out, n, &fault);
  // The count lets CachedBlock tell a failed read from a block that is short because the image
  // ends there.
  if (!fault.empty()) {
    ++source->faults;
    source->fault = std::move(fault);
  }
  return got;
}

// The block returned stays good until a later miss reuses its slot, so ReadImage copies from it
// before asking for the next.
const ImageBlock* CachedBlock(ImageSource* source, uint64_t number) {
  for (ImageBlock& block : source->cache) {
    if (block.number == number) {
      block.lastUse = source->useClock.Tick();
      return &block;
    }
  }
  ImageBlock* oldest = LeastRecentlyUsed(source->cache);
  oldest->number = number;
  oldest->lastUse = source->useClock.Tick();
  uint64_t faults = source->faults;
  oldest->length = ReadRaw(source, number * kImageBlockSize, oldest->bytes, kImageBlockSize);
  // A block that could not be read whole is read again when it is wanted.
  if (source->faults != faults) oldest->number = UINT64_MAX, oldest->lastUse = 0;
  return oldest;
}

}  // namespace

ImageSource::ImageSource() = default;

void UseImageBytes(std::unique_ptr<ImageBytes> bytes, uint64_t size, const std::string& path,
                   ImageSource* source) {
  // Cached blocks carry a number but not the image they came from, so the old ones must go before
  // another source is set.
  CloseImage(source);
  source->bytes = std::move(bytes);
  source->size = size;
  source->path = path;
}

void UseImageMemory(const uint8_t* bytes, size_t n, ImageSource* source) {
  CloseImage(source);
  source->memory = bytes;
  source->size = n;
}

void CloseImage(ImageSource* source) {
  source->bytes.reset();
  source->memory = nullptr;
  source->size = 0;
  source->path.clear();
  source->faults = 0;
  source->fault.clear();
  for (ImageBlock& block : source->cache) block.number = UINT64_MAX, block.lastUse = 0;
}

void ReadImageAhead(ImageSource* source, const uint64_t* offsets, size_t count) {
  if (source->bytes) source->bytes->ReadAhead(offsets, count);
}

size_t ReadImage(ImageSource* source, uint64_t offset, void* out, size_t n) {
  uint8_t* into = static_cast<uint8_t*>(out);
  // Memory needs no cache, and large reads skip it.
  if (source->memory || n >= kImageBlockSize) return ReadRaw(source, offset, into, n);
  size_t done = 0;
  while (done < n) {
    uint64_t at = offset + done;
    // The first test catches an offset whose 64-bit sum wraps round to the start of the image.
    if (at < offset || at >= source->size) break;
    const ImageBlock* block = CachedBlock(source, at / kImageBlockSize);
    size_t within = static_cast<size_t>(at % kImageBlockSize);
    // A block cut short by the image's end or a failed read has nothing here; without this stop
    // the loop would copy zero bytes for ever.
    if (within >= block->length) break;
    // A read may span two blocks: 10 bytes at 4090 take 6 from block 0 and 4 from block 1.
    size_t count = std::min(block->length - within, n - done);
    std::memcpy(into + done, block->bytes + within, count);
    done += count;
  }
  return done;
}
