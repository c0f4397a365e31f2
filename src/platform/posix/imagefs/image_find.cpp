// Find First / Find Next on image drives. The find record alone names the
// search: the drive and its disk in the slot field (within the bits a
// backend has), the directory in the generation field, the entry index in
// the position, so a copy of the record resumes where it stood and no search
// state is kept here.
#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/dos_rules.h"
#include "platform/host.h"
#include "platform/posix/drive_backend.h"
#include "platform/posix/hostfs/host_errors.h"
#include "platform/posix/imagefs/image_backend.h"
#include "platform/posix/imagefs/image_lookup.h"

namespace {

// Drive numbers up to 26 in 5 bits above the disk's generation.
constexpr int kDriveShift = 23;
static_assert((31u << kDriveShift | ((1u << kDriveShift) - 1)) == kBackendSlotBits);

uint32_t SlotOf(int drive, uint32_t generation) {
  return static_cast<uint32_t>(drive) << kDriveShift | (generation & ((1u << kDriveShift) - 1));
}

// The next entry; at the end "no more files", or the reason the image
// could not be read when the listing stopped short of the directory's end.
bool Advance(int drive, VolumeDirectory directory, FindRecord* record) {
  const char* fault = nullptr;
  if (DosSearchNext(ImageListing(drive, directory, &fault), record)) return true;
  if (fault)
    SetReadFault(kDosErrGeneralFailure, fault);
  else
    errorNumber = kDosErrNoMoreFiles;
  return false;
}

}  // namespace

bool ImageFindFirst(const char* pattern, uint8_t attributeMask, FindRecord* record) {
  std::memset(record, 0, sizeof *record);
  ImagePath path;
  if (int error = ResolveImagePath(pattern, &path)) {
    errorNumber = error;
    // A drive whose image holds no disk that can be read says why.
    const ImageDrive* drive = ImageDriveAt(path.drive);
    const char* why = drive && !VolumeOf(*drive) ? HostDriveProblem(path.drive) : nullptr;
    if (why) SetReadFault(error, why);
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
  if (Advance(path.drive, path.directory, record)) return true;
  if (!DosReadFault() && path.last.find_first_of("*?") == std::string::npos)
    errorNumber = kDosErrFileNotFound;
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
  return Advance(drive, {record->searchGeneration, 0}, record);
}
