// QEMU copy-on-write images (QCOW versions 1 to 3) through libqcow, with
// their backing files, from a file or from memory; the library reads
// through a source padded to whole clusters (see container_io.h).
#include "platform/posix/containers/reader/container_libs.h"

#ifdef TALVIKON_HAVE_LIBQCOW
#include <fcntl.h>
#include <unistd.h>

// The library's Basic File IO entry points (reading from memory) are declared
// only for programs that say they use libbfio.
#define HAVE_LIBBFIO 1
#include <libbfio.h>
#include <libqcow.h>

#include <algorithm>
#include <cstring>

#include "platform/posix/containers/reader/container_io.h"
#include "platform/posix/containers/reader/qcow_cluster_map.h"

namespace {

std::string TakeError(libqcow_error_t** error) {
  return TakeLibraryError(error, libqcow_error_backtrace_sprint, libqcow_error_free);
}

struct QcowImage final : LibraryImage {
  std::vector<uint8_t> bytes;         // the container, when read from memory
  libbfio_handle_t* io = nullptr;     // reads bytes above
  std::unique_ptr<QcowImage> parent;  // the backing file, outlives file
  libqcow_file_t* file = nullptr;
  uint64_t cluster = 0;  // the header's cluster size; 0 when it makes no sense
  // With a backing file, libqcow reads what follows a cluster it took from
  // the backing file from the backing file too, the image's own clusters
  // among them: its reads then go a cluster at a time (the smallest of the
  // chain's). 0: no limit.
  uint64_t libraryPiece = 0;

  ~QcowImage() override {
    if (file != nullptr) {
      libqcow_file_close(file, nullptr);
      libqcow_file_free(&file, nullptr);
    }
    parent.reset();
    if (io != nullptr) libbfio_handle_free(&io, nullptr);
  }

  QcowClusterMap clusters;  // the clusters read without the library

  int64_t ReadAt(uint64_t offset, void* buffer, size_t size, std::string* error) override {
    auto locate = [this](uint64_t at, size_t* length, uint64_t* fileOffset) {
      return LocateQcowPiece(clusters, io, at, length, fileOffset);
    };
    auto byLibrary = [this, error](uint64_t at, uint8_t* into, size_t length) {
      if (libraryPiece != 0)
        length = static_cast<size_t>(std::min<uint64_t>(length, libraryPiece - at % libraryPiece));
      return ReadByLibrary(at, into, length, error);
    };
    return ReadMapped(io, offset, static_cast<uint8_t*>(buffer), size, locate, byLibrary);
  }

  int64_t ReadByLibrary(uint64_t offset, void* buffer, size_t size, std::string* error) {
    libqcow_error_t* failure = nullptr;
    ssize_t got = libqcow_file_read_buffer_at_offset(file, buffer, size,
                                                     static_cast<off64_t>(offset), &failure);
    if (got < 0) *error = TakeError(&failure);
    return got;
  }
};

// The backing file's name as the image stores it; "" when it has none.
std::string BackingName(libqcow_file_t* file) {
  size_t size = 0;
  if (libqcow_file_get_utf8_backing_filename_size(file, &size, nullptr) != 1 || size <= 1) {
    return "";
  }
  std::vector<uint8_t> name(size);
  if (libqcow_file_get_utf8_backing_filename(file, name.data(), name.size(), nullptr) != 1) {
    return "";
  }
  return std::string(reinterpret_cast<const char*>(name.data()));
}

std::unique_ptr<QcowImage> OpenQcow(const std::string& path, int depth, std::string* error);

// Opens and attaches the backing file that the image at path names.
bool AttachBacking(QcowImage& image, const std::string& path, int depth, std::string* error) {
  std::string stored = BackingName(image.file);
  if (stored.empty()) return true;
  image.parent = OpenParentImage<QcowImage>(path, stored, depth, "backing file", OpenQcow, error);
  if (!image.parent) return false;
  libqcow_error_t* failure = nullptr;
  if (libqcow_file_set_parent_file(image.file, image.parent->file, &failure) != 1) {
    *error = TakeError(&failure);
    return false;
  }
  uint64_t below = image.parent->libraryPiece ? image.parent->libraryPiece : image.parent->cluster;
  image.libraryPiece = std::min(image.cluster ? image.cluster : 512, below ? below : 512);
  return true;
}

// The cluster size a QCOW header gives (cluster bits at 20 in versions 2
// and 3, at 32 in version 1); 0 when it makes no sense, for the library to
// refuse.
uint64_t ClusterSize(const uint8_t* head, size_t size) {
  if (size < 36) return 0;
  uint32_t version = static_cast<uint32_t>(head[4]) << 24 | head[5] << 16 | head[6] << 8 | head[7];
  uint32_t bits = version == 1 ? head[32]
                               : static_cast<uint32_t>(head[20]) << 24 | head[21] << 16 |
                                     head[22] << 8 | head[23];
  return bits >= 9 && bits <= 21 ? uint64_t{1} << bits : 0;
}

uint64_t ClusterSizeOfFile(const std::string& path) {
  uint8_t head[36] = {};
  int fd = OpenHostFileToRead(path);
  if (fd < 0) return 0;
  ssize_t got = pread(fd, head, sizeof head, 0);
  close(fd);
  return got > 0 ? ClusterSize(head, static_cast<size_t>(got)) : 0;
}

bool OpenFile(QcowImage& image, std::string* error) {
  libqcow_error_t* failure = nullptr;
  if (libqcow_file_initialize(&image.file, &failure) != 1) {
    *error = TakeError(&failure);
    return false;
  }
  if (libqcow_file_open_file_io_handle(image.file, image.io, LIBQCOW_OPEN_READ, &failure) != 1) {
    *error = TakeError(&failure);
    libqcow_file_free(&image.file, nullptr);
    return false;
  }
  size64_t mediaSize = 0;
  if (libqcow_file_get_media_size(image.file, &mediaSize, &failure) != 1) {
    *error = TakeError(&failure);
    return false;
  }
  image.mediaSize = mediaSize;
  LoadQcowClusterMap(image.io, mediaSize, &image.clusters);
  return true;
}

std::unique_ptr<QcowImage> OpenQcow(const std::string& path, int depth, std::string* error) {
  auto image = std::make_unique<QcowImage>();
  image->cluster = ClusterSizeOfFile(path);
  image->io = PaddedFileIo(path, image->cluster, error);
  if (image->io == nullptr || !OpenFile(*image, error)) return nullptr;
  if (!AttachBacking(*image, path, depth, error)) return nullptr;
  return image;
}

}  // namespace

LibraryPtr OpenQcowContainer(const std::string& path, int depth, std::string* error) {
  return OpenQcow(path, depth, error);
}

LibraryPtr OpenQcowInMemory(std::vector<uint8_t> bytes, std::string* error) {
  auto image = std::make_unique<QcowImage>();
  image->bytes = std::move(bytes);
  image->cluster = ClusterSize(image->bytes.data(), image->bytes.size());
  image->io = PaddedMemoryIo(image->bytes.data(), image->bytes.size(), image->cluster, error);
  if (image->io == nullptr || !OpenFile(*image, error)) return nullptr;
  if (!AttachBacking(*image, "", 0, error)) return nullptr;
  return image;
}

#else

LibraryPtr OpenQcowContainer(const std::string&, int, std::string* error) {
  *error = "built without libqcow";
  return nullptr;
}

LibraryPtr OpenQcowInMemory(std::vector<uint8_t>, std::string* error) {
  *error = "built without libqcow";
  return nullptr;
}

#endif
