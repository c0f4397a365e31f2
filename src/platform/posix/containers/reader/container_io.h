// Byte sources for the container libraries, which read through libbfio: a
// host file or bytes in memory, read-only; a file is opened without moving
// its access time (libbfio's own files would move it), and never a fifo.
//
// For QCOW, a source can be padded: libqcow sizes the buffer of a
// cluster by what is left of the file after the cluster's offset, then
// copies a whole cluster out of it: a cluster cut short by the end of the
// file made it read past its buffer. So the source reports its size one
// granule (cluster) larger than it is, which gives every cluster a whole
// buffer; a last cluster cut short reads as zeros up to the granule
// boundary (as QEMU reads it), and any read beyond that boundary fails, so
// a container cut short is still an error. Used by every container reader.
#pragma once
#include <libbfio.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// nullptr with a one-line message in *error when the file cannot be opened.
// granule 0 pads nothing.
libbfio_handle_t* PaddedFileIo(const std::string& path, uint64_t granule, std::string* error);
// The files as a pool, in order, for the libraries that read sets of files
// (EWF segments, VMDK extents); nullptr with a message in *error.
libbfio_pool_t* FilePool(const std::vector<std::string>& paths, std::string* error);
// Reads size bytes at offset through a handle; false when they cannot all
// be read (for the readers that find a container's data themselves).
bool ReadIoBytes(libbfio_handle_t* io, uint64_t offset, void* buffer, size_t size);
// The bytes must outlive the handle.
libbfio_handle_t* PaddedMemoryIo(const uint8_t* bytes, size_t size, uint64_t granule,
                                 std::string* error);

// Where a piece of a disk lies, for the readers that read a container's
// plain data by its own tables: zeros, bytes of the file, or only the
// library knows.
enum class MappedPiece : uint8_t { kZeros, kFile, kLibrary };

// Reads size bytes of the disk at offset into out: locate(offset, &length,
// &fileOffset) tells where the piece at offset lies and cuts length to it;
// a piece of the file that cannot be read, and the library's pieces, go
// through byLibrary(offset, buffer, length), which gives the bytes it read
// or its failure. The bytes read, or the failure when none were.
template <typename Locate, typename ByLibrary>
int64_t ReadMapped(libbfio_handle_t* io, uint64_t offset, uint8_t* out, size_t size, Locate locate,
                   ByLibrary byLibrary) {
  size_t done = 0;
  while (done < size) {
    size_t length = size - done;
    uint64_t at = 0;
    MappedPiece piece = locate(offset + done, &length, &at);
    if (piece == MappedPiece::kZeros) {
      std::memset(out + done, 0, length);
    } else if (piece != MappedPiece::kFile || !ReadIoBytes(io, at, out + done, length)) {
      int64_t got = byLibrary(offset + done, out + done, length);
      if (got <= 0) return done > 0 ? static_cast<int64_t>(done) : got;
      length = static_cast<size_t>(got);
    }
    done += length;
  }
  return static_cast<int64_t>(done);
}
