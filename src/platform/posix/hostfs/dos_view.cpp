// One host directory read into its DOS view: names, attributes, dates and
// sizes, sorted the way the program's searches return them.
#include "platform/posix/hostfs/dos_view.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_rules.h"

namespace {

struct Found {
  uint32_t hostName;
  uint32_t hostNameLength;
  uint8_t attribute;
  uint64_t size;
  int64_t modified;
  DirectoryStamp stamp;  // of a directory that the walk may enter
};

// fstatat through statx, which tells in the same call whether the entry is
// the root of a mount: a bind mount of a directory of the same file system
// has its parent's device number. Kernels before 5.8 cannot tell: no.
// Only the fields the view uses are filled.
bool StatEntry(int dirFd, const char* name, int flags, struct stat* st, bool* mountRoot) {
  struct statx found;
  if (::statx(dirFd, name, flags | AT_NO_AUTOMOUNT, STATX_BASIC_STATS, &found) != 0) return false;
  st->st_dev = makedev(found.stx_dev_major, found.stx_dev_minor);
  st->st_ino = found.stx_ino;
  st->st_mode = found.stx_mode;
  st->st_size = static_cast<off_t>(found.stx_size);
  st->st_mtim = {found.stx_mtime.tv_sec, found.stx_mtime.tv_nsec};
  st->st_ctim = {found.stx_ctime.tv_sec, found.stx_ctime.tv_nsec};
  *mountRoot = (found.stx_attributes_mask & found.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  return true;
}

// Symbolic links to directories, mount points and special files are marked
// system so that the scan never enters or opens them: every file is counted
// once, on one file system, with no link loops.
bool Describe(int dirFd, dev_t dirDevice, const char* name, Found* found) {
  struct stat st;
  bool mountRoot = false;
  if (!StatEntry(dirFd, name, AT_SYMLINK_NOFOLLOW, &st, &mountRoot)) return false;
  uint8_t attribute = name[0] == '.' ? kAttrHidden : 0;
  if (S_ISLNK(st.st_mode)) {
    struct stat target;
    if (!StatEntry(dirFd, name, 0, &target, &mountRoot)) {
      attribute |= kAttrSystem;  // dangling link or link loop
    } else if (S_ISDIR(target.st_mode)) {
      attribute |= kAttrDirectory | kAttrSystem;
      st = target;
    } else {
      st = target;
    }
  }
  bool regular = S_ISREG(st.st_mode);
  if (S_ISDIR(st.st_mode) && !(attribute & kAttrSystem)) {
    attribute |= kAttrDirectory;
    if (st.st_dev != dirDevice || mountRoot) attribute |= kAttrSystem;
  } else if (regular) {
    attribute |= kAttrArchive;
    // A directory's write permission is not shown: DOS's read-only bit
    // protects files.
    if (!(st.st_mode & S_IWUSR)) attribute |= kAttrReadOnly;
  } else if (!S_ISDIR(st.st_mode)) {
    attribute |= kAttrSystem;
  }
  found->attribute = attribute;
  found->size = regular ? static_cast<uint64_t>(st.st_size) : 0;
  found->modified = st.st_mtim.tv_sec;
  if ((attribute & (kAttrDirectory | kAttrSystem)) == kAttrDirectory) found->stamp = StampOf(st);
  return true;
}

}  // namespace

DirectoryStamp StampOf(const struct stat& st) {
  return {st.st_dev,
          st.st_ino,
          {st.st_mtim.tv_sec, st.st_mtim.tv_nsec},
          {st.st_ctim.tv_sec, st.st_ctim.tv_nsec}};
}

bool DescribeHostEntry(int dirFd, uint64_t dirDevice, const char* name, uint8_t* attribute,
                       uint64_t* size, int64_t* modified) {
  Found found{};
  if (!Describe(dirFd, static_cast<dev_t>(dirDevice), name, &found)) return false;
  *attribute = found.attribute;
  *size = found.size;
  *modified = found.modified;
  return true;
}

namespace {

struct LinuxDirent64 {
  uint64_t d_ino;
  int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

// Scratch for getdents64; holds nothing from one reading to the next.
alignas(8) char direntBuffer[64 * 1024];

// Every entry but "." and "..", described; names go into view->hostNames.
int ReadEntries(int fd, dev_t device, DirectoryView* view, std::vector<Found>* found) {
  for (;;) {
    long got = ::syscall(SYS_getdents64, fd, direntBuffer, sizeof direntBuffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const LinuxDirent64*>(direntBuffer + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      size_t length = std::strlen(name);
      Found item{};
      item.hostName = static_cast<uint32_t>(view->hostNames.size());
      item.hostNameLength = static_cast<uint32_t>(length);
      if (!Describe(fd, device, name, &item)) continue;  // gone since it was listed
      view->hostNames.append(name, length + 1);
      found->push_back(item);
    }
  }
}

// name: NAME.EXT, zero-filled.
ViewEntry MakeEntry(const DosName& name, uint8_t attribute, uint64_t size, int64_t modified,
                    uint32_t hostName) {
  ViewEntry entry{};
  entry.size = size;
  entry.hostName = hostName;
  entry.attribute = attribute;
  DosStampOf(modified, &entry.date, &entry.time);
  static_assert(sizeof entry.name == sizeof name.text);
  std::memcpy(entry.name, name.text, sizeof entry.name);
  DosPaddedName(std::string_view(entry.name, strnlen(entry.name, sizeof entry.name)), entry.padded);
  return entry;
}

// A head entry's name, cut to 12 characters and zero-filled.
DosName HeadName(const char* text) {
  DosName name{};
  std::memcpy(name.text, text, strnlen(text, sizeof name.text - 1));
  return name;
}

void AddHead(int64_t modified, bool root, const std::string& label, DirectoryView* view) {
  if (root) {
    if (!label.empty())
      view->entries.push_back(
          MakeEntry(HeadName(DosLabelEntryName(label).c_str()), kAttrLabel, 0, modified, 0));
  } else {
    // DOS returns "." and ".." first in every subdirectory.
    view->entries.push_back(MakeEntry(HeadName("."), kAttrDirectory, 0, modified, 0));
    view->entries.push_back(MakeEntry(HeadName(".."), kAttrDirectory, 0, modified, 0));
  }
  view->headCount = static_cast<uint32_t>(view->entries.size());
}

void AddNamed(const std::vector<Found>& found, DirectoryView* view) {
  // Scratch, kept only for its capacity.
  static std::vector<std::string_view> hostNames;
  static std::vector<DosName> dosNames;
  hostNames.clear();
  for (const Found& item : found)
    hostNames.emplace_back(view->hostNames.data() + item.hostName, item.hostNameLength);
  static std::vector<uint32_t> order;
  DosNamesInto(hostNames, &dosNames);
  order.clear();
  for (uint32_t i = 0; i < found.size(); ++i)
    if (dosNames[i].text[0] != '\0') order.push_back(i);
  // The entries made in DOS name order. Names are zero-filled after their
  // end, so comparing all 13 bytes orders them as strcmp does: as two
  // numbers, the first bytes most significant.
  auto before = [](const DosName& a, const DosName& b) {
    uint64_t a1, b1, a2 = 0, b2 = 0;
    std::memcpy(&a1, a.text, 8);
    std::memcpy(&b1, b.text, 8);
    if (a1 != b1) return __builtin_bswap64(a1) < __builtin_bswap64(b1);
    std::memcpy(&a2, a.text + 8, 5);
    std::memcpy(&b2, b.text + 8, 5);
    return __builtin_bswap64(a2) < __builtin_bswap64(b2);
  };
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return before(dosNames[a], dosNames[b]); });
  for (uint32_t i : order) {
    const Found& item = found[i];
    view->entries.push_back(
        MakeEntry(dosNames[i], item.attribute, item.size, item.modified, item.hostName));
    if ((item.attribute & (kAttrDirectory | kAttrSystem)) == kAttrDirectory)
      view->subdirectories.push_back({item.hostName, item.stamp});
  }
}

}  // namespace

HostFd& HostFd::operator=(HostFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

HostFd::~HostFd() {
  if (fd_ >= 0) ::close(fd_);
}

int ReadDirectoryView(const std::string& hostDir, int parentFd, const char* name, bool root,
                      const std::string& label, const DirectoryStamp* stamp, DirectoryView* view) {
  // Everything from an earlier reading goes; the buffers' capacity stays.
  view->hostDir.assign(hostDir);
  view->dosKey.clear();
  view->dirHash = view->keyHash = 0;
  view->entries.clear();
  view->headCount = 0;
  view->hostNames.clear();
  view->stamp = {};
  view->readAt = 0;
  view->fd = HostFd();
  view->subdirectories.clear();
  view->nextSubdirectory = 0;
  view->serial = view->epoch = 0;
  view->readError = 0;
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  view->fd =
      HostFd(parentFd >= 0 ? ::openat(parentFd, name, kFlags) : ::open(hostDir.c_str(), kFlags));
  int fd = view->fd.get();
  if (fd < 0) return errno;
  // Taken before the directory is read: a change while it is read shows.
  if (stamp) {
    view->stamp = *stamp;
  } else {
    struct stat dir;
    if (::fstat(fd, &dir) != 0) return errno;
    view->stamp = StampOf(dir);
  }
  // The fine clock: a file system with fine-grained change times may stamp
  // a change ahead of the coarse clock, which would make a directory look
  // changed after it was read.
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  view->readAt = now.tv_sec;
  FollowTimeZone();
  static std::vector<Found> found;  // scratch, kept only for its capacity
  found.clear();
  view->hostNames.reserve(512);
  int error = ReadEntries(fd, static_cast<dev_t>(view->stamp.device), view, &found);
  // A directory removed while it is read has no more entries to give.
  if (error != 0 && error != ENOENT) view->readError = error;
  AddHead(view->stamp.modified[0], root, label, view);
  view->entries.reserve(view->headCount + found.size());
  AddNamed(found, view);
  return 0;
}

const DirectoryStamp* SubdirectoryStampOf(DirectoryView* view, const char* name) {
  // A walk enters the subdirectories in the order of their entries: the
  // next few are looked at, and a directory not among them is stat'ed.
  constexpr size_t kLookAhead = 16;
  size_t count = view->subdirectories.size();
  for (size_t k = 0; k < count && k < kLookAhead; ++k) {
    size_t i = (view->nextSubdirectory + k) % count;
    const SubdirectoryStamp& subdirectory = view->subdirectories[i];
    if (std::strcmp(view->hostNames.data() + subdirectory.hostName, name) == 0) {
      view->nextSubdirectory = static_cast<uint32_t>(i + 1);
      return &subdirectory.stamp;
    }
  }
  return nullptr;
}

const char* HostNameOf(const DirectoryView& view, const ViewEntry& entry) {
  return view.hostNames.data() + entry.hostName;
}

const ViewEntry* FindDosName(const DirectoryView& view, const char* name) {
  auto begin = view.entries.begin() + view.headCount;
  auto it = std::lower_bound(
      begin, view.entries.end(), name,
      [](const ViewEntry& e, const char* n) { return std::strcmp(e.name, n) < 0; });
  return it != view.entries.end() && std::strcmp(it->name, name) == 0 ? &*it : nullptr;
}

uint32_t PositionAfter(const DirectoryView& view, const char* name, uint8_t attribute) {
  for (uint32_t i = 0; i < view.headCount; ++i) {
    const ViewEntry& head = view.entries[i];
    if ((head.attribute & kAttrLabel) == (attribute & kAttrLabel) &&
        std::strcmp(head.name, name) == 0)
      return i + 1;
  }
  auto begin = view.entries.begin() + view.headCount;
  auto it = std::upper_bound(
      begin, view.entries.end(), name,
      [](const char* n, const ViewEntry& e) { return std::strcmp(n, e.name) < 0; });
  return static_cast<uint32_t>(it - view.entries.begin());
}
