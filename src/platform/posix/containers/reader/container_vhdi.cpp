// Virtual PC and Hyper-V disks (VHD fixed, dynamic and differencing; VHDX)
// through libvhdi, with their parent images, from a file or from memory
// (container_io.h).
#include "platform/posix/containers/reader/container_libs.h"

#ifdef TALVIKON_HAVE_LIBVHDI
// The library's Basic File IO entry points (reading from memory) are declared
// only for programs that say they use libbfio.
#define HAVE_LIBBFIO 1
#include <libbfio.h>
#include <libvhdi.h>

#include <cstring>

#include "platform/posix/containers/reader/container_io.h"
#include "platform/posix/containers/reader/vhd_block_map.h"

namespace {

std::string TakeError(libvhdi_error_t** error) {
  return TakeLibraryError(error, libvhdi_error_backtrace_sprint, libvhdi_error_free);
}

struct VhdiImage final : LibraryImage {
  std::vector<uint8_t> bytes;         // the container, when read from memory
  libbfio_handle_t* io = nullptr;     // reads the file, or the bytes above
  std::unique_ptr<VhdiImage> parent;  // the parent image, outlives file
  libvhdi_file_t* file = nullptr;

  ~VhdiImage() override {
    // The order matters: the library's file goes first, since it was given both the parent's file
    // and io to read through, then the parent, then io. The bytes that io points into are a
    // member, destroyed only after this body has run.
    if (file != nullptr) {
      libvhdi_file_close(file, nullptr);
      libvhdi_file_free(&file, nullptr);
    }
    parent.reset();
    if (io != nullptr) libbfio_handle_free(&io, nullptr);
  }

  // Filled by OpenFile once the library has opened the image, and consulted by ReadAt for every
  // piece.
  VhdBlockMap blocks;  // a dynamic VHD's blocks, read without the library

  // ReadMapped walks the range piece by piece: LocateVhdPiece says where each lies, and what is
  // neither zeros nor readable from the file goes to ReadByLibrary. If the library fails after
  // some bytes were read, the count so far is returned, though *error may have been set.
  int64_t ReadAt(uint64_t offset, void* buffer, size_t size, std::string* error) override {
    auto locate = [this](uint64_t at, size_t* length, uint64_t* fileOffset) {
      return LocateVhdPiece(blocks, io, at, length, fileOffset);
    };
    auto byLibrary = [this, error](uint64_t at, uint8_t* into, size_t length) {
      return ReadByLibrary(at, into, length, error);
    };
    return ReadMapped(io, offset, static_cast<uint8_t*>(buffer), size, locate, byLibrary);
  }

  int64_t ReadByLibrary(uint64_t offset, uint8_t* buffer, size_t size, std::string* error) {
    libvhdi_error_t* failure = nullptr;
    ssize_t got = libvhdi_file_read_buffer_at_offset(file, buffer, size,
                                                     static_cast<off64_t>(offset), &failure);
    // TakeError also frees the error object. A read of 0 bytes leaves *error untouched.
    if (got < 0) *error = TakeError(&failure);
    return got;
  }
};

// The parent's name as a differencing image stores it; "" for the others.
std::string ParentName(libvhdi_file_t* file) {
  uint32_t diskType = 0;
  if (libvhdi_file_get_disk_type(file, &diskType, nullptr) != 1 ||
      diskType != LIBVHDI_DISK_TYPE_DIFFERENTIAL) {
    return "";
  }
  size_t size = 0;
  // The size counts the closing zero byte, so 1 means an empty name. "?" tells AttachParent that a
  // parent is needed but not named, unlike "", which means that none is needed.
  if (libvhdi_file_get_utf8_parent_filename_size(file, &size, nullptr) != 1 || size <= 1) {
    return "?";
  }
  std::vector<uint8_t> name(size);
  if (libvhdi_file_get_utf8_parent_filename(file, name.data(), name.size(), nullptr) != 1) {
    return "?";
  }
  return std::string(reinterpret_cast<const char*>(name.data()));
}

// Declared ahead because the two call each other: OpenVhdi attaches the parent, and AttachParent
// opens it with OpenVhdi, one level deeper each time.
std::unique_ptr<VhdiImage> OpenVhdi(const std::string& path, int depth, std::string* error);

// Opens and attaches the parent that the image at path names.
bool AttachParent(VhdiImage& image, const std::string& path, int depth, std::string* error) {
  std::string stored = ParentName(image.file);
  if (stored.empty()) return true;
  if (stored == "?") {
    *error = "a differencing image that does not name its parent";
    return false;
  }
  image.parent = OpenParentImage<VhdiImage>(path, stored, depth, "parent image", OpenVhdi, error);
  if (!image.parent) return false;
  libvhdi_error_t* failure = nullptr;
  // The library is handed the parent's own file object, so image.parent has to stay alive as long
  // as image.file does.
  if (libvhdi_file_set_parent_file(image.file, image.parent->file, &failure) != 1) {
    *error = TakeError(&failure);
    return false;
  }
  return true;
}

bool OpenFile(VhdiImage& image, std::string* error) {
  libvhdi_error_t* failure = nullptr;
  if (libvhdi_file_initialize(&image.file, &failure) != 1) {
    *error = TakeError(&failure);
    return false;
  }
  if (libvhdi_file_open_file_io_handle(image.file, image.io, LIBVHDI_OPEN_READ, &failure) != 1) {
    *error = TakeError(&failure);
    // Freed here so that the destructor finds a null file and does not close one that never
    // opened. The failure below leaves an open file, which the destructor closes and frees.
    libvhdi_file_free(&image.file, nullptr);
    return false;
  }
  size64_t mediaSize = 0;
  if (libvhdi_file_get_media_size(image.file, &mediaSize, &failure) != 1) {
    *error = TakeError(&failure);
    return false;
  }
  image.mediaSize = mediaSize;
  LoadVhdBlockMap(image.io, mediaSize, &image.blocks);
  return true;
}

std::unique_ptr<VhdiImage> OpenVhdi(const std::string& path, int depth, std::string* error) {
  auto image = std::make_unique<VhdiImage>();
  // Granule 0 means no padding: the library sees the file's real size, and reads come up short at
  // its end.
  image->io = PaddedFileIo(path, 0, error);
  if (image->io == nullptr || !OpenFile(*image, error)) return nullptr;
  if (!AttachParent(*image, path, depth, error)) return nullptr;
  return image;
}

}  // namespace

LibraryPtr OpenVhdiContainer(const std::string& path, int depth, std::string* error) {
  return OpenVhdi(path, depth, error);
}

LibraryPtr OpenVhdiInMemory(std::vector<uint8_t> bytes, std::string* error) {
  auto image = std::make_unique<VhdiImage>();
  // The bytes move into the image before their address is taken, because io keeps that pointer
  // instead of a copy. The vector must not be resized or replaced while io exists.
  image->bytes = std::move(bytes);
  image->io = PaddedMemoryIo(image->bytes.data(), image->bytes.size(), 0, error);
  if (image->io == nullptr || !OpenFile(*image, error)) return nullptr;
  // The empty path makes ParentPathToOpen refuse, so a differencing image held in memory fails to
  // open, while other images pass.
  if (!AttachParent(*image, "", 0, error)) return nullptr;
  return image;
}

#else

LibraryPtr OpenVhdiContainer(const std::string&, int, std::string* error) {
  *error = "built without libvhdi";
  return nullptr;
}

LibraryPtr OpenVhdiInMemory(std::vector<uint8_t>, std::string* error) {
  *error = "built without libvhdi";
  return nullptr;
}

#endif
