// The last few directory views, so that the file pass and the directory
// pass of a walk level read the host directory once. The count is bounded;
// an evicted view gives back all of its memory.
#include <sys/stat.h>

#include <array>
#include <memory>
#include <string>

#include "platform/posix/dos_view.h"
#include "platform/posix/drives.h"

namespace {

constexpr size_t kViewLimit = 12;

struct CachedView {
  std::unique_ptr<DirectoryView> view;
  uint64_t lastUse = 0;
};

std::array<CachedView, kViewLimit> cache;
uint64_t useClock = 0;
uint64_t serialClock = 0;

bool Same(const timespec& t, const int64_t seen[2]) {
  return t.tv_sec == seen[0] && t.tv_nsec == seen[1];
}

bool Unchanged(const DirectoryView& view) {
  struct stat st;
  return ::stat(view.hostDir.c_str(), &st) == 0 && st.st_dev == view.device &&
         st.st_ino == view.inode && Same(st.st_mtim, view.modified) &&
         Same(st.st_ctim, view.changed);
}

CachedView* Cached(const std::string& hostDir) {
  for (CachedView& slot : cache)
    if (slot.view && slot.view->hostDir == hostDir) return &slot;
  return nullptr;
}

// An empty place, else the least recently used view that no search is
// reading, else the least recently used of all.
CachedView* PlaceFor() {
  CachedView* idle = nullptr;
  CachedView* oldest = nullptr;
  for (CachedView& slot : cache) {
    if (!slot.view) return &slot;
    if (!oldest || slot.lastUse < oldest->lastUse) oldest = &slot;
    if ((!idle || slot.lastUse < idle->lastUse) && !SearchIsLive(slot.view->hostDir)) idle = &slot;
  }
  return idle ? idle : oldest;
}

}  // namespace

const DirectoryView* ViewOf(const std::string& hostDir, bool fresh, int* hostError) {
  CachedView* slot = Cached(hostDir);
  if (slot && (!fresh || Unchanged(*slot->view))) {
    slot->lastUse = ++useClock;
    return slot->view.get();
  }
  if (slot) slot->view.reset();
  auto view = std::make_unique<DirectoryView>();
  const HostDrive* drive = DriveRootedAt(hostDir);
  bool root = drive || hostDir == "/";
  int error = ReadDirectoryView(hostDir, root, drive ? drive->label : "", view.get());
  if (error != 0) {
    *hostError = error;
    return nullptr;
  }
  view->serial = ++serialClock;
  slot = PlaceFor();
  slot->view = std::move(view);
  slot->lastUse = ++useClock;
  return slot->view.get();
}

const DirectoryView* CachedViewBySerial(uint64_t serial) {
  for (CachedView& slot : cache)
    if (slot.view && slot.view->serial == serial) {
      slot.lastUse = ++useClock;
      return slot.view.get();
    }
  return nullptr;
}

void ForgetDirectoryView(const std::string& hostDir) {
  if (CachedView* slot = Cached(hostDir)) slot->view.reset();
}

void ForgetAllDirectoryViews() {
  ForgetResolvedPaths();
  for (CachedView& slot : cache) slot.view.reset();
}
