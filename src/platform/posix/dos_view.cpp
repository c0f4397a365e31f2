// One host directory read into its DOS view: names, attributes, dates and
// sizes, sorted the way the program's searches return them.
#include "platform/posix/dos_view.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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

namespace {

// Turns one host directory into a DirectoryView and answers lookups on it. ReadDirectoryView opens
// the directory, ReadEntries collects a Found record for each name Describe could stat, AddHead
// puts the label or the dot entries in front, and AddNamed adds the DOS names and sorts them.
// FindDosName and PositionAfter then search by bisection, so they depend on that sort order and on
// headCount. Host names sit in one buffer, and Found and ViewEntry hold offsets into it, which
// stay valid while the buffer grows.
struct Found {
  uint32_t hostName;
  uint8_t attribute;
  uint64_t size;
  int64_t modified;
};

// Symbolic links to directories, mount points and special files are marked
// system so that the scan never enters or opens them: every file is counted
// once, on one file system, with no link loops.
bool Describe(int dirFd, dev_t dirDevice, const char* name, Found* found) {
  struct stat st;
  if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  uint8_t attribute = name[0] == '.' ? kAttrHidden : 0;
  if (S_ISLNK(st.st_mode)) {
    struct stat target;
    // Without AT_SYMLINK_NOFOLLOW this call follows the link. When it fails, st still describes
    // the link itself, so the entry ends up with size 0 and the link's own date.
    if (::fstatat(dirFd, name, &target, 0) != 0) {
      attribute |= kAttrSystem;  // dangling link or link loop
    } else if (S_ISDIR(target.st_mode)) {
      attribute |= kAttrDirectory | kAttrSystem;
      st = target;
    } else {
      st = target;
    }
  }
  // Taken after st may have been replaced by the link's target, so a link to a regular file gets
  // that file's size and attributes.
  bool regular = S_ISREG(st.st_mode);
  // A link to a directory already has the system bit here and matches none of the three branches,
  // keeping the bits set above.
  if (S_ISDIR(st.st_mode) && !(attribute & kAttrSystem)) {
    attribute |= kAttrDirectory;
    // A device other than the parent's means another file system is mounted on this directory.
    if (st.st_dev != dirDevice) attribute |= kAttrSystem;
  } else if (regular) {
    attribute |= kAttrArchive;
    // Directories never get the read-only bit: the walk would skip them.
    if (!(st.st_mode & S_IWUSR)) attribute |= kAttrReadOnly;
  } else if (!S_ISDIR(st.st_mode)) {
    attribute |= kAttrSystem;
  }
  found->attribute = attribute;
  found->size = regular ? static_cast<uint64_t>(st.st_size) : 0;
  found->modified = st.st_mtim.tv_sec;
  return true;
}

}  // namespace

// The outputs are left untouched on failure. dirDevice must be the device of the directory behind
// dirFd, or plain subdirectories would be taken for mount points and marked system.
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

// Every entry but "." and "..", described; names go into view->hostNames.
int ReadEntries(int fd, const struct stat& dir, DirectoryView* view, std::vector<Found>* found) {
  // On success the stream owns fd and closedir closes it; on failure fd is still ours to close.
  // Either way the caller must not close it again.
  DIR* stream = ::fdopendir(fd);
  if (!stream) {
    // Saved first because close may overwrite errno.
    int error = errno;
    ::close(fd);
    return error;
  }
  int error = 0;
  while (true) {
    errno = 0;  // readdir tells its end from a failure only by errno
    dirent* entry = ::readdir(stream);
    if (!entry) {
      error = errno;
      break;
    }
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    // The buffer's size before the append is where this name will start: after "a.txt" at 0, with
    // its terminator, the next name starts at 6. Appending waits until Describe succeeds, so a
    // vanished entry leaves no stray name.
    Found item{static_cast<uint32_t>(view->hostNames.size()), 0, 0, 0};
    if (!Describe(fd, dir.st_dev, name, &item)) continue;  // gone since readdir
    view->hostNames.append(name, std::strlen(name) + 1);
    found->push_back(item);
  }
  ::closedir(stream);
  return error;
}

ViewEntry MakeEntry(const char* name, uint8_t attribute, uint64_t size, int64_t modified,
                    uint32_t hostName) {
  ViewEntry entry{};
  entry.size = size;
  entry.hostName = hostName;
  entry.attribute = attribute;
  DosStampOf(modified, &entry.date, &entry.time);
  // At most 12 characters fit before the terminator, exactly a full 8.3 name with its dot.
  size_t length = strnlen(name, sizeof entry.name - 1);
  std::memcpy(entry.name, name, length);
  entry.name[length] = '\0';
  return entry;
}

// DOS writes a label longer than 8 characters as NAME.EXT.
std::string LabelEntryName(const std::string& label) {
  // "MYBIGVOLUME" becomes "MYBIGVOL.UME", while a label of exactly 8 characters stays whole.
  return label.size() > 8 ? label.substr(0, 8) + "." + label.substr(8, 3) : label;
}

// Head entries carry host name offset 0 as a filler, so HostNameOf means nothing for them. A root
// without a label gets no head at all.
void AddHead(const struct stat& dir, bool root, const std::string& label, DirectoryView* view) {
  int64_t modified = dir.st_mtim.tv_sec;
  if (root) {
    if (!label.empty())
      view->entries.push_back(MakeEntry(LabelEntryName(label).c_str(), kAttrLabel, 0, modified, 0));
  } else {
    // DOS returns "." and ".." first in every subdirectory.
    view->entries.push_back(MakeEntry(".", kAttrDirectory, 0, modified, 0));
    view->entries.push_back(MakeEntry("..", kAttrDirectory, 0, modified, 0));
  }
  view->headCount = static_cast<uint32_t>(view->entries.size());
}

void AddNamed(const std::vector<Found>& found, DirectoryView* view) {
  std::vector<std::string_view> hostNames;
  hostNames.reserve(found.size());
  // These views point into view->hostNames, which must not grow while they are in use.
  for (const Found& item : found) hostNames.emplace_back(view->hostNames.data() + item.hostName);
  std::vector<std::string> dosNames = DosNamesFor(hostNames);
  for (size_t i = 0; i < found.size(); ++i) {
    if (dosNames[i].empty()) continue;
    const Found& item = found[i];
    view->entries.push_back(
        MakeEntry(dosNames[i].c_str(), item.attribute, item.size, item.modified, item.hostName));
  }
  // The head stays out of the sort. The strcmp order must match the comparisons in FindDosName and
  // PositionAfter, or their bisection would miss entries.
  std::sort(view->entries.begin() + view->headCount, view->entries.end(),
            [](const ViewEntry& a, const ViewEntry& b) { return std::strcmp(a.name, b.name) < 0; });
}

}  // namespace

int ReadDirectoryView(const std::string& hostDir, bool root, const std::string& label,
                      DirectoryView* view) {
  *view = DirectoryView{};
  view->hostDir = hostDir;
  int fd = ::open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat dir;
  if (fd < 0) return errno;
  // Asking the open descriptor rather than the path ties these stamps to the very directory that
  // is read below.
  if (::fstat(fd, &dir) != 0) {
    int error = errno;
    ::close(fd);
    return error;
  }
  // Recorded before the entries are read, so a change made during the reading can still show as a
  // difference from these stamps.
  view->device = dir.st_dev;
  view->inode = dir.st_ino;
  view->modified[0] = dir.st_mtim.tv_sec;
  view->modified[1] = dir.st_mtim.tv_nsec;
  view->changed[0] = dir.st_ctim.tv_sec;
  view->changed[1] = dir.st_ctim.tv_nsec;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  view->readAt = now.tv_sec;
  std::vector<Found> found;
  // From here ReadEntries closes fd, whatever the outcome.
  int error = ReadEntries(fd, dir, view, &found);
  if (error != 0) return error;
  AddHead(dir, root, label, view);
  view->entries.reserve(view->headCount + found.size());
  AddNamed(found, view);
  view->hostNames.shrink_to_fit();
  return 0;
}

// Packs local time into two words. 1996-07-04 13:45:30 gives the date 16<<9 | 7<<5 | 4 = 0x20E4
// and the time 13<<11 | 45<<5 | 15 = 0x6DAF. Seconds are stored halved, so odd ones round down.
void DosStampOf(int64_t seconds, uint16_t* date, uint16_t* time) {
  time_t t = static_cast<time_t>(seconds);
  struct tm local;
  // A time too far out for the calendar falls on its side of the range.
  int year = seconds < 0 ? 0 : 9999;
  if (::localtime_r(&t, &local)) year = local.tm_year + 1900;
  // The year has seven bits counted from 1980, hence the last year 2107. Times outside are clamped
  // to the nearest end instead of wrapping.
  if (year < 1980) {
    *date = (1 << 5) | 1;
    *time = 0;
  } else if (year > 2107) {
    *date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    *time = static_cast<uint16_t>((23 << 11) | (58 << 5));
  } else {
    *date = static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    *time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  }
}

// The pointer leads into the view's own buffer and lasts no longer than that.
const char* HostNameOf(const DirectoryView& view, const ViewEntry& entry) {
  return view.hostNames.data() + entry.hostName;
}

const ViewEntry* FindDosName(const DirectoryView& view, const char* name) {
  auto begin = view.entries.begin() + view.headCount;
  auto it = std::lower_bound(
      begin, view.entries.end(), name,
      [](const ViewEntry& e, const char* n) { return std::strcmp(e.name, n) < 0; });
  // lower_bound gives the first name not less than the one sought, which may be a different name
  // or the end.
  return it != view.entries.end() && std::strcmp(it->name, name) == 0 ? &*it : nullptr;
}

// The name need not exist any more: with ".", "..", "A" and "C" in the view, resuming after a
// deleted "B" gives 3, the index of "C". After the last name the result equals entries.size().
uint32_t PositionAfter(const DirectoryView& view, const char* name, uint8_t attribute) {
  for (uint32_t i = 0; i < view.headCount; ++i) {
    const ViewEntry& head = view.entries[i];
    // The label bit must agree as well, since a volume label and a file may share the same text.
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
