// The bytes of a disk image, read-only, for the FAT, partition-table and ISO
// readers: a host file read with pread through a small cache of blocks (an
// image is never mapped whole, so a 1 GiB image costs the cache, not its
// size), or bytes already in memory (fuzzing and tests).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kImageBlockSize = 4096;
constexpr size_t kImageCacheBlocks = 32;  // 128 KiB per open image

struct ImageBlock {
  uint64_t number = UINT64_MAX;  // block index in the image; UINT64_MAX: empty
  uint64_t lastUse = 0;
  size_t length = 0;  // bytes held (short at the end of the image)
  uint8_t bytes[kImageBlockSize];
};

struct ContainerImage;

struct ImageSource {
  int fd = -1;                      // host image, opened O_RDONLY; -1 for memory
  const uint8_t* memory = nullptr;  // bytes in memory, or nullptr
  uint64_t size = 0;                // bytes in the image
  std::string path;                 // the host file as it was named; "" for memory
  uint64_t useClock = 0;

  // The disk inside a VHD, VMDK, QCOW or E01 file (container_source.h).
  ContainerImage* container = nullptr;
  // Reads that failed (the host's read, or a container's reader), not ends
  // of the image: how many so far, and why the last one did.
  uint64_t faults = 0;
  std::string fault;
  std::array<ImageBlock, kImageCacheBlocks> cache;
  ImageSource() = default;
  // Closes the image file, or ends the container's reader process.
  ~ImageSource();
  ImageSource(const ImageSource&) = delete;
  ImageSource& operator=(const ImageSource&) = delete;
};

// Opens a host image read-only, without changing its access time where the
// host allows that: a regular file or a block device. 0, or the host errno
// (EISDIR for a directory, EINVAL for another kind of file).
int OpenImageFile(const std::string& path, ImageSource* source);
// Reads from n bytes in memory, which must outlive the source.
void UseImageMemory(const uint8_t* bytes, size_t n, ImageSource* source);
void CloseImage(ImageSource* source);

// Up to n bytes from offset: fewer at the end of the image or when the host
// read fails (the bytes that could be read; the failure is counted in the
// source's faults).
size_t ReadImage(ImageSource* source, uint64_t offset, void* out, size_t n);
// Tells that the image will soon be read at these offsets, in this order:
// the disk inside a container is read ahead by its reader meanwhile; a
// plain file or memory needs nothing.
void ReadImageAhead(ImageSource* source, const uint64_t* offsets, size_t count);
// True when all n bytes were read.
inline bool ReadImageExact(ImageSource* source, uint64_t offset, void* out, size_t n) {
  return ReadImage(source, offset, out, n) == n;
}

// Little-endian fields of on-disk records.
inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
