// The bytes of a disk image, read-only, for the FAT, partition-table and ISO
// readers: a small cache of blocks over whatever holds the image (an image
// is never read whole, so a 1 GiB image costs the cache, not its size), or
// bytes already in memory (fuzzing and tests). What holds the image is a
// byte source of the caller's: the image drives give a host file or the
// disk inside a container.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "generic/lru.h"

constexpr size_t kImageBlockSize = 4096;
constexpr size_t kImageCacheBlocks = 32;  // 128 KiB per open image

// Where an image's bytes are read from.
struct ImageBytes {
  virtual ~ImageBytes() = default;
  // Up to n bytes from offset (below the image's size): fewer at its end,
  // or where a read fails, the bytes before the failure, its reason in
  // *fault (left empty when nothing failed).
  virtual size_t ReadAt(uint64_t offset, uint8_t* out, size_t n, std::string* fault) = 0;
  // The image will soon be read at these offsets, in this order: a source
  // that can fetch them meanwhile does.
  virtual void ReadAhead(const uint64_t* /*offsets*/, size_t /*count*/) {}
};

struct ImageBlock {
  uint64_t number = UINT64_MAX;  // block index in the image; UINT64_MAX: empty
  uint64_t lastUse = 0;
  size_t length = 0;  // bytes held (short at the end of the image)
  uint8_t bytes[kImageBlockSize];
};

struct ImageSource {
  std::unique_ptr<ImageBytes> bytes;  // nullptr for memory, or no image
  const uint8_t* memory = nullptr;    // bytes in memory, or nullptr
  uint64_t size = 0;                  // bytes in the image
  std::string path;                   // the host file as it was named; "" for memory
  UseClock useClock;
  // Reads that failed (not ends of the image): how many so far, and why the
  // last one did.
  uint64_t faults = 0;
  std::string fault;
  std::array<ImageBlock, kImageCacheBlocks> cache;
  // Defined apart, so that a new source does not zero its cache's 128 KiB
  // (std::make_unique would): a block's bytes count only up to its length.
  ImageSource();
  ImageSource(const ImageSource&) = delete;
  ImageSource& operator=(const ImageSource&) = delete;
};

// Reads from bytes, an image of size bytes named path, from now on.
void UseImageBytes(std::unique_ptr<ImageBytes> bytes, uint64_t size, const std::string& path,
                   ImageSource* source);
// Reads from n bytes in memory, which must outlive the source.
void UseImageMemory(const uint8_t* bytes, size_t n, ImageSource* source);
// Lets the image go (its byte source closes what it holds).
void CloseImage(ImageSource* source);

// Up to n bytes from offset: fewer at the end of the image or when a read
// fails (the bytes that could be read; the failure is counted in the
// source's faults).
size_t ReadImage(ImageSource* source, uint64_t offset, void* out, size_t n);
// Tells that the image will soon be read at these offsets, in this order.
void ReadImageAhead(ImageSource* source, const uint64_t* offsets, size_t count);
// True when all n bytes were read.
inline bool ReadImageExact(ImageSource* source, uint64_t offset, void* out, size_t n) {
  return ReadImage(source, offset, out, n) == n;
}
