// Find First / Find Next on image drives. The find record alone names the
// search: the drive and its disk in the slot field (within the bits a
// backend has), the directory in the generation field, the entry index in
// the position, so a copy of the record resumes where it stood and no search
// state is kept here.
#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/dos_rules.h"
#include "platform/posix/drive_backend.h"
#include "platform/posix/image_drive_state.h"
#include "platform/posix/image_drives.h"

namespace {

// Drive numbers up to 26 in 5 bits above the disk's generation.
constexpr int kDriveShift = 23;
static_assert((31u << kDriveShift | ((1u << kDriveShift) - 1)) == kBackendSlotBits);

uint32_t SlotOf(int drive, uint32_t generation) {
  return static_cast<uint32_t>(drive) << kDriveShift | (generation & ((1u << kDriveShift) - 1));
}

bool Advance(const std::vector<DosEntry>& entries, FindRecord* record) {
  if (DosSearchNext(entries, record)) return true;
  errorNumber = kDosErrNoMoreFiles;
  return false;
}

}  // namespace

bool ImageFindFirst(const char* pattern, uint8_t attributeMask, FindRecord* record) {
  std::memset(record, 0, sizeof *record);
  ImagePath path;
  if (int error = ResolveImagePath(pattern, &path)) {
    errorNumber = error;
    return false;
  }
  ImageDrive* drive = ImageDriveAt(path.drive);
  record->searchSlot = SlotOf(path.drive, drive->generation);
  record->searchGeneration = path.directory.key;
  record->searchMask = attributeMask;
  DosSearchPattern(path.last, record->searchPattern);
  // A second way into a directory already walked, met on a damaged disk.
  if (!MaySearch(&drive->walk, path.directory.key, attributeMask, record->searchPattern)) {
    std::memset(record, 0, sizeof *record);
    errorNumber = kDosErrPathNotFound;
    return false;
  }
  if (Advance(ImageListing(path.drive, path.directory), record)) return true;
  if (path.last.find_first_of("*?") == std::string::npos) errorNumber = kDosErrFileNotFound;
  return false;
}

bool ImageFindNext(FindRecord* record) {
  int drive = static_cast<int>(record->searchSlot >> kDriveShift & 0x1F);
  ImageDrive* d = ImageDriveAt(drive);
  // Another disk in the drive since the search began: the search has ended.
  if (!d || SlotOf(drive, d->generation) != record->searchSlot) {
    errorNumber = kDosErrNoMoreFiles;
    return false;
  }
  return Advance(ImageListing(drive, {record->searchGeneration, 0}), record);
}
