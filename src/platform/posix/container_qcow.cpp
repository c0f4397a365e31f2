// QEMU copy-on-write images (QCOW versions 1 to 3) through libqcow, with
// their backing files, from a file or from memory.
#include "platform/posix/container_libs.h"

#ifdef TALVIKON_HAVE_LIBQCOW
// The library's Basic File IO entry points (reading from memory) are declared
// only for programs that say they use libbfio.
#define HAVE_LIBBFIO 1
#include <libbfio.h>
#include <libqcow.h>

namespace {

std::string TakeError(libqcow_error_t** error) {
  return TakeLibraryError(error, libqcow_error_backtrace_sprint, libqcow_error_free);
}

std::string TakeIoError(libbfio_error_t** error) {
  return TakeLibraryError(error, libbfio_error_backtrace_sprint, libbfio_error_free);
}

struct QcowImage final : ContainerImage {
  std::vector<uint8_t> bytes;         // the container, when read from memory
  libbfio_handle_t* io = nullptr;     // reads bytes above
  std::unique_ptr<QcowImage> parent;  // the backing file, outlives file
  libqcow_file_t* file = nullptr;

  ~QcowImage() override {
    if (file != nullptr) {
      libqcow_file_close(file, nullptr);
      libqcow_file_free(&file, nullptr);
    }
    parent.reset();
    if (io != nullptr) libbfio_handle_free(&io, nullptr);
  }

  int64_t ReadAt(uint64_t offset, void* buffer, size_t size, std::string* error) override {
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
  if (path.empty()) {
    *error = "backing file " + stored + " cannot be opened for an image in memory";
    return false;
  }
  if (depth + 1 >= kMaxParentDepth) {
    *error = "more than " + std::to_string(kMaxParentDepth) + " backing files (a loop?)";
    return false;
  }
  std::string parentPath = ContainerParentPath(path, stored);
  if (parentPath.empty()) {
    *error = "backing file " + stored + " not found";
    return false;
  }
  std::string parentError;
  image.parent = OpenQcow(parentPath, depth + 1, &parentError);
  if (!image.parent) {
    // Name only the parent where the chain broke.
    bool named = parentError.rfind("backing file ", 0) == 0;
    *error = named ? parentError : "backing file " + parentPath + ": " + parentError;
    return false;
  }
  libqcow_error_t* failure = nullptr;
  if (libqcow_file_set_parent_file(image.file, image.parent->file, &failure) != 1) {
    *error = TakeError(&failure);
    return false;
  }
  return true;
}

// Opens through image.io when it is set, else the file at path.
bool OpenFile(QcowImage& image, const std::string& path, std::string* error) {
  libqcow_error_t* failure = nullptr;
  if (libqcow_file_initialize(&image.file, &failure) != 1) {
    *error = TakeError(&failure);
    return false;
  }
  int opened =
      image.io != nullptr
          ? libqcow_file_open_file_io_handle(image.file, image.io, LIBQCOW_OPEN_READ, &failure)
          : libqcow_file_open(image.file, path.c_str(), LIBQCOW_OPEN_READ, &failure);
  if (opened != 1) {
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
  return true;
}

std::unique_ptr<QcowImage> OpenQcow(const std::string& path, int depth, std::string* error) {
  auto image = std::make_unique<QcowImage>();
  if (!OpenFile(*image, path, error)) return nullptr;
  if (!AttachBacking(*image, path, depth, error)) return nullptr;
  return image;
}

}  // namespace

ContainerPtr OpenQcowContainer(const std::string& path, int depth, std::string* error) {
  return OpenQcow(path, depth, error);
}

ContainerPtr OpenQcowInMemory(std::vector<uint8_t> bytes, std::string* error) {
  auto image = std::make_unique<QcowImage>();
  image->bytes = std::move(bytes);
  libbfio_error_t* failure = nullptr;
  if (libbfio_memory_range_initialize(&image->io, &failure) != 1 ||
      libbfio_memory_range_set(image->io, image->bytes.data(), image->bytes.size(), &failure) !=
          1) {
    *error = TakeIoError(&failure);
    return nullptr;
  }
  if (!OpenFile(*image, "", error)) return nullptr;
  if (!AttachBacking(*image, "", 0, error)) return nullptr;
  return image;
}

#else

ContainerPtr OpenQcowContainer(const std::string&, int, std::string* error) {
  *error = "built without libqcow";
  return nullptr;
}

ContainerPtr OpenQcowInMemory(std::vector<uint8_t>, std::string* error) {
  *error = "built without libqcow";
  return nullptr;
}

#endif
