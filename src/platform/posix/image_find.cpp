// Find First / Find Next on image drives. The find record alone names the
// search: the drive and its disk in the slot field, the directory in the
// generation field, the entry index in the position, so a copy of the
// record resumes where it stood and no search state is kept here.
#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/dos_rules.h"
#include "platform/posix/image_drive_state.h"
#include "platform/posix/image_drives.h"

namespace {

constexpr uint32_t kImageSearchMark = 0x80000000;  // host searches use small slot numbers

uint32_t SlotOf(int drive, uint32_t generation) {
  return kImageSearchMark | static_cast<uint32_t>(drive) << 24 | (generation & 0xFFFFFF);
}

bool Advance(const std::vector<DosEntry>& entries, FindRecord* record) {
  for (uint32_t i = record->position; i < entries.size(); ++i) {
    const DosEntry& e = entries[i];
    char padded[11];
    DosPaddedName(e.name, padded);
    if (!DosSearchWants(e.attribute, record->searchMask) ||
        !DosNameMatches(record->searchPattern, padded))
      continue;
    record->position = i + 1;
    record->attribute = e.attribute;
    record->time = e.time;
    record->date = e.date;
    record->size = e.size;
    std::memcpy(record->name, e.name, sizeof record->name);
    return true;
  }
  record->position = static_cast<uint32_t>(entries.size());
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
  record->searchSlot = SlotOf(path.drive, ImageDriveAt(path.drive)->generation);
  record->searchGeneration = path.directory;
  record->searchMask = attributeMask;
  DosSearchPattern(path.last, record->searchPattern);
  if (Advance(ImageListing(path.drive, path.directory), record)) return true;
  if (path.last.find_first_of("*?") == std::string::npos) errorNumber = kDosErrFileNotFound;
  return false;
}

bool IsImageSearch(const FindRecord& record) { return record.searchSlot & kImageSearchMark; }

bool ImageFindNext(FindRecord* record) {
  int drive = static_cast<int>(record->searchSlot >> 24 & 0x1F);
  ImageDrive* d = ImageDriveAt(drive);
  // Another disk in the drive since the search began: the search has ended.
  if (!d || SlotOf(drive, d->generation) != record->searchSlot) {
    errorNumber = kDosErrNoMoreFiles;
    return false;
  }
  return Advance(ImageListing(drive, record->searchGeneration), record);
}
