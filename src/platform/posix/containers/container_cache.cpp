// The program reads a container in blocks of kAheadBytes and keeps the last
// few: a reader's answer costs a round trip between processes. The libraries
// keep the clusters and chunks they last decompressed (64 KiB QCOW clusters,
// 32 KiB EWF chunks), so a compressed one is decompressed about once however
// many blocks it holds; blocks larger than the 4 KiB the image readers ask
// for, but smaller than a cluster, moved less and decompressed less on a
// walk of 50,000 files (bench/container).
#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <vector>

#include "generic/lru.h"
#include "platform/posix/containers/container_image.h"
#include "platform/posix/containers/reader_client.h"
#include "platform/posix/containers/reader_protocol.h"

namespace {

// 2.5 MiB per open container: enough to keep the FAT of a 1 GiB FAT32 disk
// of 4 KiB clusters (read whole for the free space) beside the directories.
constexpr size_t kAheadBlocks = 160;
// Blocks the image readers say they will want (the directories below the
// one just listed) are read by the reader while the program goes on, up to
// kPrefetchBlocks a request, one request at a time.
constexpr size_t kWantedBlocks = 256;  // hints kept beyond that

struct AheadBlock {
  uint64_t number = UINT64_MAX;  // block index in the disk; UINT64_MAX: empty
  uint64_t lastUse = 0;
};

}  // namespace

struct ContainerImage {
  ReaderProcess reader;
  std::array<AheadBlock, kAheadBlocks> ahead;
  std::vector<uint8_t> aheadBytes;  // the blocks' bytes, kAheadBytes each
  UseClock clock;
  std::vector<uint64_t> inFlight;  // blocks the reader is reading ahead now
  std::deque<uint64_t> wanted;     // blocks to read ahead next, in order
  uint64_t runEnd = UINT64_MAX;    // where the last run of whole blocks ended
  uint64_t lastMiss = UINT64_MAX;  // the last block read now (and read on)
};

namespace {

// The slot a new block takes: the one used longest ago.
AheadBlock& OldestSlot(ContainerImage& image) { return *LeastRecentlyUsed(image.ahead); }

uint8_t* SlotBytes(ContainerImage& image, const AheadBlock& slot) {
  if (image.aheadBytes.empty()) image.aheadBytes.resize(kAheadBytes * kAheadBlocks);
  return image.aheadBytes.data() + (&slot - image.ahead.data()) * kAheadBytes;
}

AheadBlock* HeldBlock(ContainerImage& image, uint64_t number) {
  for (AheadBlock& block : image.ahead) {
    if (block.number == number) return &block;
  }
  return nullptr;
}

size_t BlockLength(const ContainerImage& image, uint64_t number) {
  return static_cast<size_t>(
      std::min<uint64_t>(kAheadBytes, image.reader.mediaSize - number * kAheadBytes));
}

// Waits for the read ahead in flight, if any, and keeps the blocks it read;
// the window is free again after. False when the reader is gone.
bool CollectReadAhead(ContainerImage& image) {
  if (image.inFlight.empty()) return image.reader.broken.empty();
  std::vector<uint64_t> numbers;
  numbers.swap(image.inFlight);
  int64_t got = ReceiveReadAhead(image.reader, numbers.size());
  for (int64_t i = 0; i < got; ++i) {
    if (HeldBlock(image, numbers[i]) != nullptr) continue;
    AheadBlock& slot = OldestSlot(image);
    std::memcpy(SlotBytes(image, slot), image.reader.window + i * kAheadBytes,
                BlockLength(image, numbers[i]));
    slot.number = numbers[i];
    slot.lastUse = image.clock.Tick();
  }
  return got >= 0;
}

// Sends the next blocks wanted, not yet held, to be read ahead, when no read
// ahead is in flight.
void StartReadAhead(ContainerImage& image) {
  if (!image.inFlight.empty() || !image.reader.broken.empty()) return;
  std::vector<uint64_t> numbers;
  while (!image.wanted.empty() && numbers.size() < kPrefetchBlocks) {
    uint64_t number = image.wanted.front();
    image.wanted.pop_front();
    if (HeldBlock(image, number) == nullptr &&
        std::find(numbers.begin(), numbers.end(), number) == numbers.end()) {
      numbers.push_back(number);
    }
  }
  if (!numbers.empty() && SendReadAhead(image.reader, numbers)) image.inFlight = std::move(numbers);
}

// A read of the window, after the read ahead in flight (the window is the
// answer's).
bool FetchNow(ContainerImage& image, uint64_t offset, size_t size, uint8_t* out,
              std::string* reason) {
  CollectReadAhead(image);
  return Fetch(image.reader, offset, size, out, reason);
}

// Keeps the whole blocks of a run read from block first on, as far as the
// cache holds them, so that a second read of them (the FAT) is no round trip.
void KeepBlocks(ContainerImage& image, uint64_t first, const uint8_t* bytes, size_t length) {
  size_t blocks = std::min(length / kAheadBytes, kAheadBlocks / 2);
  for (size_t i = 0; i < blocks; ++i) {
    if (HeldBlock(image, first + i) != nullptr) continue;
    AheadBlock& slot = OldestSlot(image);
    std::memcpy(SlotBytes(image, slot), bytes + i * kAheadBytes, kAheadBytes);
    slot.number = first + i;
    slot.lastUse = image.clock.Tick();
  }
}

// A block read now right after the one before it (a FAT read piece by
// piece, a file's clusters in turn) comes with the blocks after it, up to
// kPrefetchBlocks, in the same round trip. False when that longer read
// fails: the block is then read alone, so a fault past it is not its read's.
bool ReadOn(ContainerImage& image, uint64_t number) {
  const uint64_t whole = image.reader.mediaSize / kAheadBytes;
  const uint64_t blocks = std::min<uint64_t>(kPrefetchBlocks, whole > number ? whole - number : 0);
  std::string unused;
  if (blocks < 2 || !FetchNow(image, number * kAheadBytes, blocks * kAheadBytes, nullptr, &unused))
    return false;
  KeepBlocks(image, number, image.reader.window, blocks * kAheadBytes);
  // The next block after these goes on the same way.
  image.lastMiss = number + blocks - 1;
  return HeldBlock(image, number) != nullptr;
}

// The bytes of read-ahead block number, read now if they are not held;
// nullptr when the block cannot be read whole.
const uint8_t* AheadBlockBytes(ContainerImage& image, uint64_t number) {
  AheadBlock* held = HeldBlock(image, number);
  if (held == nullptr &&
      std::find(image.inFlight.begin(), image.inFlight.end(), number) != image.inFlight.end()) {
    CollectReadAhead(image);
    held = HeldBlock(image, number);
  }
  if (held != nullptr) {
    held->lastUse = image.clock.Tick();
    const uint8_t* bytes = SlotBytes(image, *held);
    StartReadAhead(image);
    return bytes;
  }
  // Read now, after the read ahead in flight (whose blocks may take the
  // oldest slots).
  CollectReadAhead(image);
  const bool onward = image.lastMiss != UINT64_MAX && number == image.lastMiss + 1;
  image.lastMiss = number;
  if (onward && ReadOn(image, number)) {
    held = HeldBlock(image, number);
    held->lastUse = image.clock.Tick();
    StartReadAhead(image);
    return SlotBytes(image, *held);
  }
  AheadBlock& slot = OldestSlot(image);
  uint8_t* bytes = SlotBytes(image, slot);
  std::string unused;
  slot.number = UINT64_MAX;
  slot.lastUse = 0;
  if (!FetchNow(image, number * kAheadBytes, BlockLength(image, number), bytes, &unused)) {
    return nullptr;
  }
  slot.number = number;
  slot.lastUse = image.clock.Tick();
  StartReadAhead(image);
  return bytes;
}

// Reads a run of whole blocks, not held, straight into out, and keeps them.
// A run that starts where the last one ended (the FAT read whole, piece by
// piece) is read on to a window's worth in the same round trip, the rest
// kept for the reads that follow; where that longer read fails, the run
// alone is read, so a fault past it is not this read's.
bool FetchRun(ContainerImage& image, uint64_t at, size_t run, uint8_t* out) {
  std::string unused;
  const uint64_t whole = image.reader.mediaSize / kAheadBytes * kAheadBytes;
  size_t longer =
      static_cast<size_t>(std::min<uint64_t>(kWindowBytes, whole > at ? whole - at : 0));
  if (at == image.runEnd && longer > run && FetchNow(image, at, longer, nullptr, &unused)) {
    std::memcpy(out, image.reader.window, run);
    KeepBlocks(image, at / kAheadBytes, image.reader.window, longer);
    image.runEnd = at + longer;
    return true;
  }
  if (!image.reader.broken.empty() || !FetchNow(image, at, run, out, &unused)) return false;
  KeepBlocks(image, at / kAheadBytes, out, run);
  image.runEnd = at + run;
  return true;
}

}  // namespace

ContainerHandle StartContainerReader(ContainerKind kind, const std::string& path,
                                     std::span<const uint8_t> memory, std::string* reason) {
  ContainerHandle image(new ContainerImage);
  image->reader.kind = kind;
  image->reader.path = path;
  if (!StartReader(&image->reader, memory, reason)) return nullptr;
  return image;
}

void CloseContainer(ContainerImage* image) {
  if (image == nullptr) return;
  StopReader(&image->reader);
  delete image;
}

void ReadContainerAhead(ContainerImage& image, const uint64_t* offsets, size_t count) {
  if (!image.reader.broken.empty()) return;
  for (size_t i = 0; i < count; ++i) {
    if (offsets[i] >= image.reader.mediaSize) continue;
    if (image.wanted.size() >= kWantedBlocks) image.wanted.pop_front();
    image.wanted.push_back(offsets[i] / kAheadBytes);
  }
  StartReadAhead(image);
}

uint64_t ContainerMediaSize(const ContainerImage& image) { return image.reader.mediaSize; }

int64_t ReadContainer(ContainerImage& image, uint64_t offset, void* buffer, size_t size,
                      std::string* reason) {
  const uint64_t mediaSize = image.reader.mediaSize;
  if (offset >= mediaSize || size == 0) return 0;
  if (size > mediaSize - offset) size = static_cast<size_t>(mediaSize - offset);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < size) {
    uint64_t at = offset + done;
    uint64_t number = at / kAheadBytes;
    size_t within = static_cast<size_t>(at % kAheadBytes);
    size_t count = std::min(size - done, kAheadBytes - within);
    // Several whole blocks not held (a FAT read whole, a large file) come
    // in one round trip, straight into the caller's memory.
    size_t run = std::min(size - done, kWindowBytes) / kAheadBytes * kAheadBytes;
    if (within == 0 && run >= 2 * kAheadBytes && HeldBlock(image, number) == nullptr) {
      if (FetchRun(image, at, run, out + done)) {
        done += run;
        continue;
      }
      if (!image.reader.broken.empty()) {
        *reason = image.reader.broken;
        return -1;
      }
      // A damaged piece: block by block, so that the ones before it are read.
    }
    const uint8_t* block = AheadBlockBytes(image, number);
    if (block != nullptr) {
      std::memcpy(out + done, block + within, count);
    } else if (!FetchNow(image, at, count, out + done, reason)) {
      // The block as a whole could not be read; neither could this part.
      return -1;
    }
    done += count;
  }
  return static_cast<int64_t>(done);
}
