// Find First / Find Next on the DOS views of host directories. A search
// slot names the directory; everything else of a search is in the find
// record, so a copy of the record resumes where it stood.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "generic/lru.h"
#include "platform/dos.h"
#include "platform/dos_rules.h"
#include "platform/posix/drive_backend.h"
#include "platform/posix/hostfs/dos_view.h"
#include "platform/posix/hostfs/host_backend.h"
#include "platform/posix/hostfs/host_errors.h"
#include "platform/posix/layer_state.h"

namespace {

SearchState& searches = layer.searches;
std::vector<SearchSlot>& slots = searches.slots;

// The slot of a record that names no search (a search for one name).
constexpr uint32_t kNoSlot = kBackendSlotBits;

// A slot whose searches have ended is given away first.
bool Ended(const SearchSlot& slot) { return !slot.live; }

// The slot that already reads hostDir, else one whose searches have ended,
// else a new one; a search under way loses its slot only past the limit.
uint32_t TakeSlot(const std::string& hostDir, size_t dirHash) {
  // The directory pass of a walk level searches the directory that the
  // file pass searched: the slot taken last is tried first.
  auto reads = [&](const SearchSlot& slot) {
    return slot.generation != 0 && slot.dirHash == dirHash && slot.hostDir == hostDir;
  };
  uint32_t choice = searches.lastTaken;
  if (choice >= slots.size() || !reads(slots[choice])) {
    auto reading = std::find_if(slots.begin(), slots.end(), reads);
    SearchSlot* given = reading != slots.end() ? &*reading : LeastRecentlyUsed(slots, Ended);
    choice = given ? static_cast<uint32_t>(given - slots.data()) : 0;
    if ((slots.empty() || (slots[choice].live && !reads(slots[choice]))) &&
        slots.size() < kSearchSlotLimit) {
      choice = static_cast<uint32_t>(slots.size());
      slots.emplace_back();
    }
  }
  SearchSlot& slot = slots[choice];
  if (!reads(slot)) {
    slot.hostDir = hostDir;
    slot.dirHash = dirHash;
    if (++searches.generationClock == 0) ++searches.generationClock;
    slot.generation = searches.generationClock;
  }
  slot.live = true;
  slot.lastUse = searches.slotClock.Tick();
  searches.lastTaken = choice;
  return choice;
}

// The record's position still follows the entry it returned last, unless
// the view was read again since.
bool PositionHolds(const DirectoryView& view, const FindRecord& record) {
  if (record.position == 0 || record.position > view.entries.size()) return false;
  const ViewEntry& last = view.entries[record.position - 1];
  // The record's name was copied whole from the entry, zeros and all: equal
  // bytes are the quick proof. Any other record looks its position up again.
  static_assert(sizeof last.name == sizeof record.name);
  return std::memcmp(last.name, record.name, sizeof last.name) == 0 &&
         (last.attribute & kAttrLabel) == (record.attribute & kAttrLabel);
}

// The end of a search: "no more files", or the host's error when the
// directory could not be read to its end (its entries before that were
// returned).
bool EndOfSearch(SearchSlot* slot, const DirectoryView* view = nullptr) {
  if (slot) slot->live = false;
  if (view && view->readError)
    SetFaultFromHost(view->readError);
  else
    errorNumber = kDosErrNoMoreFiles;
  return false;
}

// A directory that is gone is no fault; one that is there but cannot be
// read is.
void DirectoryUnreadable(int hostError) {
  if (hostError == ENOENT || hostError == ENOTDIR)
    errorNumber = kDosErrPathNotFound;
  else
    SetFaultFromHost(hostError);
}

// A name without wildcards is the one file that an open of that name
// would use (HostNameOfTyped), so the existence test of a listing and its open
// agree on every name, DOS names, host names and aliases alike. The entry
// is described as it stands now. A search that has nothing more to give.
bool FindOneName(const std::string& dir, const std::string& name, FindRecord* record) {
  record->searchSlot = kNoSlot;
  int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  if (dirFd < 0 || ::fstat(dirFd, &st) != 0) {
    if (dirFd >= 0) ::close(dirFd);
    errorNumber = kDosErrPathNotFound;
    return false;
  }
  char dosName[13];
  std::string hostName = HostNameOfTyped(dir, name, dosName);
  int64_t modified = 0;
  bool found = !hostName.empty() && DescribeHostEntry(dirFd, st.st_dev, hostName.c_str(),
                                                      &record->attribute, &record->size, &modified);
  ::close(dirFd);
  if (!found || !DosSearchWants(record->attribute, record->searchMask)) {
    errorNumber = kDosErrFileNotFound;
    return false;
  }
  DosStampOf(modified, &record->date, &record->time);
  if (dosName[0] == '\0') {
    // No entry of the view has it: the name as typed, upper-cased and cut.
    size_t length = 0;
    for (; length < name.size() && length < sizeof record->name - 1; ++length) {
      dosName[length] = DosUpper(name[length]);
    }
    dosName[length] = '\0';
  }
  std::memcpy(record->name, dosName, sizeof record->name);
  return true;
}

}  // namespace

bool HostDirFindFirst(const char* pattern, uint8_t attributeMask, FindRecord* record) {
  std::memset(record, 0, sizeof *record);
  static std::string dir, last, key;  // scratch, kept only for its capacity
  if (int error = ResolveDosDirectory(pattern, &dir, &last, &key)) {
    errorNumber = error;
    return false;
  }
  record->searchMask = attributeMask;
  if (!last.empty() && last != "." && last != ".." && last.find_first_of("*?") == std::string::npos)
    return FindOneName(dir, last, record);
  int hostError = 0;
  const DirectoryView* view = ViewForSearch(dir, key, &hostError);
  if (!view) {
    DirectoryUnreadable(hostError);
    return false;
  }
  uint32_t slot = TakeSlot(dir, view->dirHash);
  slots[slot].viewSerial = view->serial;
  record->searchSlot = slot;
  record->searchGeneration = slots[slot].generation;
  DosSearchPattern(last, record->searchPattern);
  if (DosSearchNext(view->entries, record)) return true;
  EndOfSearch(&slots[slot], view);
  if (!view->readError && last.find_first_of("*?") == std::string::npos)
    errorNumber = kDosErrFileNotFound;
  return false;
}

bool HostDirFindNext(FindRecord* record) {
  if (record->searchSlot >= slots.size()) return EndOfSearch(nullptr);
  SearchSlot& slot = slots[record->searchSlot];
  if (slot.generation == 0 || slot.generation != record->searchGeneration)
    return EndOfSearch(nullptr);
  slot.lastUse = searches.slotClock.Tick();
  const DirectoryView* view = CachedViewBySerial(slot.viewSerial);
  if (!view) {
    int hostError = 0;
    view = ViewForLookup(slot.hostDir, "", &hostError);
    if (!view) {
      slot.live = false;
      DirectoryUnreadable(hostError);
      if (errorNumber == kDosErrPathNotFound) errorNumber = kDosErrNoMoreFiles;
      return false;
    }
    slot.viewSerial = view->serial;
  }
  if (!PositionHolds(*view, *record))
    record->position = PositionAfter(*view, record->name, record->attribute);
  return DosSearchNext(view->entries, record) || EndOfSearch(&slot, view);
}

bool SearchReadsView(uint64_t serial) {
  for (const SearchSlot& slot : slots)
    if (slot.live && slot.viewSerial == serial) return true;
  return false;
}
