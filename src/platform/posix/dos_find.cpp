// Find First / Find Next on the DOS views of host directories. A search
// slot names the directory; everything else of a search is in the find
// record, so a copy of the record resumes where it stood.
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/dos_rules.h"
#include "platform/posix/dos_view.h"
#include "platform/posix/host_errors.h"
#include "platform/posix/image_drives.h"

namespace {

struct SearchSlot {
  std::string hostDir;
  uint32_t generation = 0;  // 0: never used; changes when the slot is given to another directory
  bool live = false;        // a search in it has not yet reached its end
  uint64_t lastUse = 0;
  uint64_t viewSerial = 0;  // the view its searches read, while it is cached
};

std::array<SearchSlot, 64> slots;
uint32_t generationClock = 0;
uint64_t slotClock = 0;

// Which of two slots to give away first: an unused one, then one whose
// searches have ended, then the one used least recently.
bool GivenAwayBefore(const SearchSlot& a, const SearchSlot& b) {
  if ((a.generation == 0) != (b.generation == 0)) return a.generation == 0;
  if (a.live != b.live) return !a.live;
  return a.lastUse < b.lastUse;
}

// The slot that already reads hostDir, else the one given away first.
uint32_t TakeSlot(const std::string& hostDir) {
  uint32_t choice = 0;
  for (uint32_t i = 0; i < slots.size(); ++i) {
    if (slots[i].generation != 0 && slots[i].hostDir == hostDir) {
      choice = i;
      break;
    }
    if (GivenAwayBefore(slots[i], slots[choice])) choice = i;
  }
  SearchSlot& slot = slots[choice];
  if (slot.generation == 0 || slot.hostDir != hostDir) {
    slot.hostDir = hostDir;
    if (++generationClock == 0) ++generationClock;
    slot.generation = generationClock;
  }
  slot.live = true;
  slot.lastUse = ++slotClock;
  return choice;
}

bool Advance(const DirectoryView& view, FindRecord* record) {
  for (uint32_t i = record->position; i < view.entries.size(); ++i) {
    const ViewEntry& entry = view.entries[i];
    char padded[11];
    DosPaddedName(entry.name, padded);
    if (!DosSearchWants(entry.attribute, record->searchMask) ||
        !DosNameMatches(record->searchPattern, padded))
      continue;
    record->position = i + 1;
    record->attribute = entry.attribute;
    record->time = entry.time;
    record->date = entry.date;
    record->size = entry.size;
    std::memcpy(record->name, entry.name, sizeof record->name);
    return true;
  }
  record->position = static_cast<uint32_t>(view.entries.size());
  return false;
}

// The record's position still follows the entry it returned last, unless
// the view was read again since.
bool PositionHolds(const DirectoryView& view, const FindRecord& record) {
  if (record.position == 0 || record.position > view.entries.size()) return false;
  const ViewEntry& last = view.entries[record.position - 1];
  return std::strcmp(last.name, record.name) == 0 &&
         (last.attribute & kAttrLabel) == (record.attribute & kAttrLabel);
}

bool EndOfSearch(SearchSlot* slot) {
  if (slot) slot->live = false;
  errorNumber = kDosErrNoMoreFiles;
  return false;
}

}  // namespace

bool DosFindFirst(const char* pattern, uint8_t attributeMask, FindRecord* record) {
  if (ImageDriveOfPath(pattern)) return ImageFindFirst(pattern, attributeMask, record);
  std::memset(record, 0, sizeof *record);
  std::string dir, last;
  if (int error = ResolveDosDirectory(pattern, &dir, &last)) {
    errorNumber = error;
    return false;
  }
  int hostError = 0;
  const DirectoryView* view = ViewOf(dir, true, &hostError);
  if (!view) {
    errorNumber = hostError == ENOENT || hostError == ENOTDIR ? kDosErrPathNotFound
                                                              : DosErrorFromHost(hostError);
    return false;
  }
  uint32_t slot = TakeSlot(dir);
  slots[slot].viewSerial = view->serial;
  record->searchSlot = slot;
  record->searchGeneration = slots[slot].generation;
  record->searchMask = attributeMask;
  DosSearchPattern(last, record->searchPattern);
  if (Advance(*view, record)) return true;
  EndOfSearch(&slots[slot]);
  if (last.find_first_of("*?") == std::string::npos) errorNumber = kDosErrFileNotFound;
  return false;
}

bool DosFindNext(FindRecord* record) {
  if (IsImageSearch(*record)) return ImageFindNext(record);
  if (record->searchSlot >= slots.size()) return EndOfSearch(nullptr);
  SearchSlot& slot = slots[record->searchSlot];
  if (slot.generation == 0 || slot.generation != record->searchGeneration)
    return EndOfSearch(nullptr);
  slot.lastUse = ++slotClock;
  const DirectoryView* view = CachedViewBySerial(slot.viewSerial);
  if (!view) {
    int hostError = 0;
    view = ViewOf(slot.hostDir, false, &hostError);
    if (!view) return EndOfSearch(&slot);
    slot.viewSerial = view->serial;
  }
  if (!PositionHolds(*view, *record))
    record->position = PositionAfter(*view, record->name, record->attribute);
  return Advance(*view, record) || EndOfSearch(&slot);
}

bool SearchIsLive(const std::string& hostDir) {
  for (const SearchSlot& slot : slots)
    if (slot.live && slot.hostDir == hostDir) return true;
  return false;
}

void ForgetAllSearches() {
  for (SearchSlot& slot : slots) slot = SearchSlot{};
}
