// The last few directory views, so that the file pass and the directory
// pass of a walk level read the host directory once, and a walk resolves
// each level from its parent's view. The count is bounded; an evicted view
// gives back all of its memory. The rules of what may be served stand in
// dos_view.h.
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "generic/lru.h"
#include "platform/posix/hostfs/dos_view.h"
#include "platform/posix/hostfs/drive_table.h"
#include "platform/posix/layer_state.h"

namespace {

ViewCacheState& views = layer.views;

size_t HashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

// The directory's times show that no entry was added, removed or renamed
// since the view was read: those of the directory still open (the same
// reading), or of the one its path names now. Host file systems stamp with
// a coarse clock (FAT with 2 seconds): a change in the same tick as the one
// before leaves the times as they were, so a directory that had just
// changed proves nothing.
bool Unchanged(const DirectoryView& view, bool byPath) {
  const DirectoryStamp& stamp = view.stamp;
  int64_t lastChange = stamp.modified[0] > stamp.changed[0] ? stamp.modified[0] : stamp.changed[0];
  if (view.readAt - lastChange < views.settleSeconds) return false;
  struct stat st;
  int result = byPath ? ::stat(view.hostDir.c_str(), &st) : ::fstat(view.fd.get(), &st);
  return result == 0 && StampOf(st) == stamp;
}

CachedView* Cached(std::string_view hostDir, size_t hash) {
  for (CachedView& slot : views.slots)
    if (slot.view && slot.view->dirHash == hash && slot.view->hostDir == hostDir) return &slot;
  return nullptr;
}

// An empty place, else the least recently used view that no search is
// reading, else the least recently used of all.
CachedView* PlaceFor() {
  for (CachedView& slot : views.slots)
    if (!slot.view) return &slot;
  return LeastRecentlyUsed(
      views.slots, [](const CachedView& slot) { return !SearchReadsView(slot.view->serial); });
}

// The view of hostDir's parent when it was read since the program last
// waited and is open, so that the directory is opened without a path walk;
// *name is the last component of hostDir.
DirectoryView* TrustedParent(const std::string& hostDir, const char** name) {
  size_t slash = hostDir.rfind('/');
  if (slash == std::string::npos || slash + 1 >= hostDir.size()) return nullptr;
  std::string_view parent =
      slash == 0 ? std::string_view("/") : std::string_view(hostDir).substr(0, slash);
  CachedView* slot = Cached(parent, HashOf(parent));
  if (!slot || slot->view->epoch != views.epoch || slot->view->fd.get() < 0) return nullptr;
  *name = hostDir.c_str() + slash + 1;
  return slot->view.get();
}

bool Below(const std::string& path, const std::string& dir) {
  if (dir == "/") return path.size() > 1;
  return path.size() > dir.size() && path[dir.size()] == '/' &&
         path.compare(0, dir.size(), dir) == 0;
}

// Drops a slot's view, keeping one for the next reading to fill.
void Retire(CachedView* slot) {
  if (!slot->view) return;
  if (views.spare) {
    slot->view.reset();
    return;
  }
  slot->view->fd = HostFd();
  views.spare = std::move(slot->view);
}

// Reads hostDir from the disk into the cache. Views of the directory and of
// everything below it are dropped: their names were resolved through it.
const DirectoryView* ReadInto(const std::string& hostDir, size_t hash, const std::string& dosKey,
                              int* hostError) {
  for (CachedView& slot : views.slots)
    if (slot.view && (slot.view->hostDir == hostDir || Below(slot.view->hostDir, hostDir)))
      Retire(&slot);
  ++views.directoryReads;
  std::unique_ptr<DirectoryView> view =
      views.spare ? std::move(views.spare) : std::make_unique<DirectoryView>();
  const HostDrive* drive = DriveRootedAt(hostDir);
  bool root = drive || hostDir == "/";
  const char* name = "";
  DirectoryView* parent = root ? nullptr : TrustedParent(hostDir, &name);
  // Opened in its parent's descriptor, the directory is the one its parent's
  // reading described, or one put in its place since: that one's identity
  // differs from the stamp, and the next proof of the view fails.
  int error = ReadDirectoryView(hostDir, parent ? parent->fd.get() : -1, name, root,
                                drive ? drive->label : "",
                                parent ? SubdirectoryStampOf(parent, name) : nullptr, view.get());
  if (error != 0) {
    *hostError = error;
    view->fd = HostFd();
    views.spare = std::move(view);
    return nullptr;
  }
  view->dirHash = hash;
  view->dosKey = dosKey;
  view->keyHash = HashOf(dosKey);
  view->serial = ++views.serialClock;
  view->epoch = views.epoch;
  CachedView* slot = PlaceFor();
  Retire(slot);
  slot->view = std::move(view);
  slot->lastUse = views.useClock.Tick();
  return slot->view.get();
}

void Use(CachedView* slot, const std::string& dosKey) {
  slot->lastUse = views.useClock.Tick();
  DirectoryView& view = *slot->view;
  if (!dosKey.empty() && view.dosKey != dosKey) {
    view.dosKey = dosKey;
    view.keyHash = HashOf(dosKey);
  }
}

}  // namespace

const DirectoryView* ViewForSearch(const std::string& hostDir, const std::string& dosKey,
                                   int* hostError) {
  size_t hash = HashOf(hostDir);
  CachedView* slot = Cached(hostDir, hash);
  if (slot && slot->view->serial == views.firstPassSerial && Unchanged(*slot->view, false)) {
    views.firstPassSerial = 0;  // a third search reads the directory again
    slot->view->epoch = views.epoch;
    Use(slot, dosKey);
    return slot->view.get();
  }
  const DirectoryView* view = ReadInto(hostDir, hash, dosKey, hostError);
  views.firstPassSerial = view ? view->serial : 0;
  return view;
}

const DirectoryView* ViewForLookup(const std::string& hostDir, const std::string& dosKey,
                                   int* hostError) {
  size_t hash = HashOf(hostDir);
  CachedView* slot = Cached(hostDir, hash);
  if (slot && (slot->view->epoch == views.epoch || Unchanged(*slot->view, true))) {
    slot->view->epoch = views.epoch;
    Use(slot, dosKey);
    return slot->view.get();
  }
  return ReadInto(hostDir, hash, dosKey, hostError);
}

const DirectoryView* TrustedViewByKey(std::string_view dosKey) {
  size_t hash = HashOf(dosKey);
  for (CachedView& slot : views.slots) {
    if (!slot.view || slot.view->keyHash != hash || slot.view->epoch != views.epoch) continue;
    if (slot.view->dosKey != dosKey) continue;
    slot.lastUse = views.useClock.Tick();
    return slot.view.get();
  }
  return nullptr;
}

const DirectoryView* CachedViewBySerial(uint64_t serial) {
  // Find Next after Find Next reads the same view: that slot is tried first.
  CachedView* last = &views.slots[views.lastBySerial];
  if (last->view && last->view->serial == serial) {
    last->lastUse = views.useClock.Tick();
    return last->view.get();
  }
  for (size_t i = 0; i < views.slots.size(); ++i) {
    CachedView& slot = views.slots[i];
    if (slot.view && slot.view->serial == serial) {
      views.lastBySerial = i;
      slot.lastUse = views.useClock.Tick();
      return slot.view.get();
    }
  }
  return nullptr;
}

void ForgetDirectoryView(const std::string& hostDir) {
  if (CachedView* slot = Cached(hostDir, HashOf(hostDir))) slot->view.reset();
}

void ForgetAllDirectoryViews() {
  for (CachedView& slot : views.slots) slot.view.reset();
}

void DistrustDirectoryViews() { ++views.epoch; }
