// VMware disks through libvmdk: a sparse extent with its descriptor inside,
// or a text descriptor with its extent files beside it, with parent images;
// the files are read through the program's own sources (container_io.h).
#include "platform/posix/containers/reader/container_libs.h"

#ifdef TALVIKON_HAVE_LIBVMDK
// The library's Basic File IO entry points are declared only for programs
// that say they use libbfio.
#define HAVE_LIBBFIO 1
#include <libbfio.h>
#include <libvmdk.h>
#include <sys/stat.h>

#include "platform/posix/containers/reader/container_io.h"
#include "platform/posix/containers/reader/vmdk_grain_map.h"

namespace {

std::string TakeError(libvmdk_error_t** error) {
  return TakeLibraryError(error, libvmdk_error_backtrace_sprint, libvmdk_error_free);
}

struct VmdkImage final : LibraryImage {
  std::unique_ptr<VmdkImage> parent;  // these three outlive handle
  libbfio_handle_t* descriptor = nullptr;
  libbfio_pool_t* extents = nullptr;
  libvmdk_handle_t* handle = nullptr;

  ~VmdkImage() override {
    if (handle != nullptr) {
      libvmdk_handle_close(handle, nullptr);
      libvmdk_handle_free(&handle, nullptr);
    }
    parent.reset();
    if (extents != nullptr) libbfio_pool_free(&extents, nullptr);
    if (descriptor != nullptr) libbfio_handle_free(&descriptor, nullptr);
  }

  VmdkGrainMap grains;  // the grains read without the library

  int64_t ReadAt(uint64_t offset, void* buffer, size_t size, std::string* error) override {
    auto locate = [this](uint64_t at, size_t* length, uint64_t* fileOffset) {
      return LocateVmdkGrain(grains, descriptor, at, length, fileOffset) ? MappedPiece::kFile
                                                                         : MappedPiece::kLibrary;
    };
    auto byLibrary = [this, error](uint64_t at, uint8_t* into, size_t length) {
      return ReadByLibrary(at, into, length, error);
    };
    return ReadMapped(descriptor, offset, static_cast<uint8_t*>(buffer), size, locate, byLibrary);
  }

  int64_t ReadByLibrary(uint64_t offset, void* buffer, size_t size, std::string* error) {
    libvmdk_error_t* failure = nullptr;
    ssize_t got = libvmdk_handle_read_buffer_at_offset(handle, buffer, size,
                                                       static_cast<off64_t>(offset), &failure);
    if (got < 0) *error = TakeError(&failure);
    return got;
  }
};

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file name an extent descriptor gives; "" for an extent with no file.
std::string ExtentName(libvmdk_handle_t* handle, int index) {
  libvmdk_extent_descriptor_t* extent = nullptr;
  if (libvmdk_handle_get_extent_descriptor(handle, index, &extent, nullptr) != 1) return "";
  std::string name;
  size_t size = 0;
  if (libvmdk_extent_descriptor_get_utf8_filename_size(extent, &size, nullptr) == 1 && size > 1) {
    std::vector<uint8_t> text(size);
    if (libvmdk_extent_descriptor_get_utf8_filename(extent, text.data(), size, nullptr) == 1) {
      name = reinterpret_cast<const char*>(text.data());
    }
  }
  libvmdk_extent_descriptor_free(&extent, nullptr);
  return name;
}

// The extent files, in extent order. Every one must be a regular file
// beside the descriptor: a name with a directory in it, or a fifo or
// device, is refused before anything reads it. An extent without a file
// (zeros) leaves files empty, for the library to open the others itself.
bool ExtentFiles(libvmdk_handle_t* handle, const std::string& dir, std::vector<std::string>* files,
                 std::string* error) {
  int count = 0;
  if (libvmdk_handle_get_number_of_extents(handle, &count, nullptr) != 1) count = 0;
  bool everyOneAFile = true;
  for (int index = 0; index < count; ++index) {
    std::string name = ExtentName(handle, index);
    everyOneAFile = everyOneAFile && !name.empty();
    if (name.empty()) continue;
    if (name.find_first_of("/\\") != std::string::npos) {
      *error = "extent file " + ShownName(name) + " is not beside its descriptor";
      return false;
    }
    if (!IsRegularHostFile(dir + "/" + name)) {
      *error = "extent file " + ShownName(name) + " not found";
      return false;
    }
    files->push_back(dir + "/" + name);
  }
  if (!everyOneAFile) files->clear();
  return true;
}

std::string ParentName(libvmdk_handle_t* handle) {
  size_t size = 0;
  if (libvmdk_handle_get_utf8_parent_filename_size(handle, &size, nullptr) != 1 || size <= 1) {
    return "";
  }
  std::vector<uint8_t> name(size);
  if (libvmdk_handle_get_utf8_parent_filename(handle, name.data(), size, nullptr) != 1) return "";
  return std::string(reinterpret_cast<const char*>(name.data()));
}

std::unique_ptr<VmdkImage> OpenVmdk(const std::string& path, int depth, std::string* error);

bool AttachParent(VmdkImage& image, const std::string& path, int depth, std::string* error) {
  std::string stored = ParentName(image.handle);
  if (stored.empty()) return true;
  image.parent = OpenParentImage<VmdkImage>(path, stored, depth, "parent image", OpenVmdk, error);
  if (!image.parent) return false;
  libvmdk_error_t* failure = nullptr;
  if (libvmdk_handle_set_parent_handle(image.handle, image.parent->handle, &failure) != 1) {
    *error = TakeError(&failure);
    return false;
  }
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool OpenHandle(VmdkImage& image, const std::string& path, std::string* error) {
  libvmdk_error_t* failure = nullptr;
  if (libvmdk_handle_initialize(&image.handle, &failure) != 1) {
    *error = TakeError(&failure);
    return false;
  }
  image.descriptor = PaddedFileIo(path, 0, error);
  if (image.descriptor == nullptr) return false;
  if (libvmdk_handle_open_file_io_handle(image.handle, image.descriptor, LIBVMDK_OPEN_READ,
                                         &failure) != 1) {
    *error = TakeError(&failure);
    libvmdk_handle_free(&image.handle, nullptr);
    return false;
  }
  std::string dir = DirectoryOf(path);
  std::vector<std::string> files;
  if (!ExtentFiles(image.handle, dir, &files, error)) return false;
  int opened = 0;
  if (!files.empty()) {
    image.extents = FilePool(files, error);
    if (image.extents == nullptr) return false;
    opened =
        libvmdk_handle_open_extent_data_files_file_io_pool(image.handle, image.extents, &failure);
  } else {
    opened = libvmdk_handle_set_extent_data_files_path(image.handle, dir.c_str(), dir.size(),
                                                       &failure) == 1 &&
                     libvmdk_handle_open_extent_data_files(image.handle, &failure) == 1
                 ? 1
                 : -1;
  }
  size64_t mediaSize = 0;
  if (opened != 1 || libvmdk_handle_get_media_size(image.handle, &mediaSize, &failure) != 1) {
    *error = TakeError(&failure);
    return false;
  }
  image.mediaSize = mediaSize;
  // The grains are read from the file only when it is the one extent.
  if (files.size() == 1 && SameFile(files[0], path))
    LoadVmdkGrainMap(image.descriptor, mediaSize, &image.grains);
  return true;
}

std::unique_ptr<VmdkImage> OpenVmdk(const std::string& path, int depth, std::string* error) {
  auto image = std::make_unique<VmdkImage>();
  if (!OpenHandle(*image, path, error)) return nullptr;
  if (!AttachParent(*image, path, depth, error)) return nullptr;
  return image;
}

}  // namespace

LibraryPtr OpenVmdkContainer(const std::string& path, int depth, std::string* error) {
  return OpenVmdk(path, depth, error);
}

#else

LibraryPtr OpenVmdkContainer(const std::string&, int, std::string* error) {
  *error = "built without libvmdk";
  return nullptr;
}

#endif
