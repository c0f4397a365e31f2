// File services on image drives: open for reading by DOS path, reads that
// follow the file's clusters, seeks (forward, from the start, to the end),
// close. Images are never
// written: "wb" and "ab" are refused.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/dos.h"
#include "platform/posix/hostfs/host_errors.h"
#include "platform/posix/imagefs/image_backend.h"
#include "platform/posix/imagefs/image_lookup.h"

namespace {

// The backend's file numbers are the indexes of the table; the DOS handles
// are given out above them (drive_backend.cpp).
std::array<ImageFile, kImageOpenLimit>& files = layer.images.files;

ImageFile* FileOf(int handle) {
  if (handle < 0 || handle >= kImageOpenLimit || !files[handle].open) {
    errorNumber = kDosErrInvalidHandle;
    return nullptr;
  }
  return &files[handle];
}

}  // namespace

int ImageOpenFile(const char* name, const char* mode) {
  if (std::strcmp(mode, "rb") != 0) {
    errorNumber = std::strcmp(mode, "wb") == 0 || std::strcmp(mode, "ab") == 0
                      ? kDosErrAccessDenied
                      : kDosErrGeneralFailure;
    return -1;
  }
  ImagePath path;
  if (int error = ResolveImagePath(name, &path)) {
    errorNumber = error;
    return -1;
  }
  const DosEntry* found = nullptr;
  for (const DosEntry& e : ImageListing(path.drive, path.directory))
    if (!(e.attribute & kAttrLabel) && SameDosName(path.last, e.name)) {
      found = &e;
      break;
    }
  if (!found || path.last.find_first_of("*?") != std::string::npos) {
    errorNumber = kDosErrFileNotFound;
    return -1;
  }
  if (found->attribute & kAttrDirectory) {
    errorNumber = kDosErrAccessDenied;
    return -1;
  }
  auto slot = std::find_if(files.begin(), files.end(), [](const ImageFile& f) { return !f.open; });
  if (slot == files.end()) {
    errorNumber = kDosErrTooManyOpen;
    return -1;
  }
  ImageDrive* drive = ImageDriveAt(path.drive);
  *slot = ImageFile{};
  slot->open = true;
  slot->image = drive->image;
  slot->volume = drive->volume;
  slot->entry = *found;
  return static_cast<int>(slot - files.begin());
}

// A read that stops short where the image could not be read gives the
// bytes before that point; the next read, which meets it first, fails
// with the reason.
long ImageReadFile(int handle, void* data, size_t n) {
  ImageFile* file = FileOf(handle);
  if (!file) return -1;
  const ImageSource& source = *file->image->source;
  uint64_t faults = source.faults;
  size_t got = ReadVolumeFile(file->image->volumes[file->volume], file->entry, &file->cursor,
                              file->offset, data, n);
  if (source.faults != faults && got == 0 && n > 0) {
    SetReadFault(kDosErrGeneralFailure, source.fault);
    return -1;
  }
  file->offset += got;
  return static_cast<long>(got);
}

bool ImageSeekForward(int handle, uint64_t distance) {
  ImageFile* file = FileOf(handle);
  if (!file) return false;
  file->offset = distance > UINT64_MAX - file->offset ? UINT64_MAX : file->offset + distance;
  return true;
}

bool ImageSeekFromStart(int handle, uint64_t offset) {
  ImageFile* file = FileOf(handle);
  if (!file) return false;
  file->offset = offset;  // the cursor walks back to the chain's start if it must
  return true;
}

bool ImageSeekToEnd(int handle, uint64_t* position) {
  ImageFile* file = FileOf(handle);
  if (!file) return false;
  file->offset = file->entry.size;
  *position = file->entry.size;
  return true;
}

int ImageCloseFile(int handle) {
  ImageFile* file = FileOf(handle);
  if (!file) return -1;
  *file = ImageFile{};
  return 0;
}
