// DOS paths to host paths: drive letter or host directory first, then each
// component looked up by its DOS name in the view of its parent.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_rules.h"
#include "platform/posix/hostfs/dos_view.h"
#include "platform/posix/hostfs/drive_table.h"
#include "platform/posix/hostfs/host_backend.h"

namespace {

std::string Joined(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The host name of the entry called part in view (or in dir when the view
// cannot be read): its DOS name first, then the host name as typed.
std::string HostNameIn(const DirectoryView* view, const std::string& dir, const std::string& part,
                       char dosName[13]) {
  std::string upper = DosUpperText(part);
  dosName[0] = '\0';
  if (view) {
    if (const ViewEntry* entry = FindDosName(*view, upper.c_str())) {
      std::memcpy(dosName, entry->name, sizeof entry->name);
      return HostNameOf(*view, *entry);
    }
    // A host name that is not a DOS name still has its entry (an alias).
    for (uint32_t i = view->headCount; i < view->entries.size(); ++i)
      if (part == HostNameOf(*view, view->entries[i])) {
        std::memcpy(dosName, view->entries[i].name, sizeof view->entries[i].name);
        return part;
      }
  }
  return Exists(Joined(dir, part)) ? part : "";
}

std::vector<std::string> Components(const std::string& rest) {
  std::vector<std::string> parts(1);
  for (char c : rest) {
    if (c == '\\' || c == '/')
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

// The host directory a path starts from and the rest of it.
int StartOf(std::string_view path, std::string* dir, std::string* rest, std::string* floor) {
  char c = path.empty() ? 0 : path[0];
  if (path.size() >= 2 && path[1] == ':' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
    const HostDrive* drive = FindDrive((c | 0x20) - 'a' + 1);
    if (!drive) return kDosErrPathNotFound;
    dir->assign(drive->root);
    floor->assign(drive->root);
    rest->assign(path.substr(2));
    return 0;
  }
  *floor = "/";
  rest->assign(path);
  if (c == '/' || c == '\\') {
    *dir = "/";
    return 0;
  }
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) return kDosErrPathNotFound;
  *dir = cwd;
  return 0;
}

// One named component from dir: the host directory it names, or "".
std::string Step(const std::string& dir, const std::string& dirKey, const std::string& part) {
  int error = 0;
  char dosName[13];
  std::string hostName = HostNameIn(ViewForLookup(dir, dirKey, &error), dir, part, dosName);
  return hostName.empty() ? "" : Joined(dir, hostName);
}

// Where a path's key (its start and DOS components, upper-cased) stands.
struct PathKey {
  bool plain = true;        // no "." or ".." among the components: the path has a key
  size_t parentLength = 0;  // of the key without its last component
  size_t lastNamedAt = 0;   // the last named component in the rest of the path
  size_t lastNamedLength = 0;
};

// Keys name a directory by its start and DOS components; paths with "." or
// ".." get none. Empty parts (the separator after the drive, doubled
// separators) name nothing.
PathKey KeyOf(const std::string& start, const std::string& rest, size_t lastStart,
              std::string* key) {
  PathKey parts;
  key->assign(start);
  for (size_t at = 0; at < lastStart;) {
    size_t end = at;
    while (rest[end] != '\\' && rest[end] != '/') ++end;  // there is one before lastStart
    size_t length = end - at;
    if (length > 0) {
      if (rest[at] == '.' && (length == 1 || (length == 2 && rest[at + 1] == '.')))
        parts.plain = false;
      parts.parentLength = key->size();
      *key += '\\';
      key->append(rest, at, length);
      for (size_t i = parts.parentLength + 1; i < key->size(); ++i) (*key)[i] = DosUpper((*key)[i]);
      parts.lastNamedAt = at;
      parts.lastNamedLength = length;
    }
    at = end + 1;
  }
  return parts;
}

// A walk finds each level's view, or its parent's, among the last read:
// the directory from those, 0; a DOS error when the parent is trusted but
// has no such entry; -1 when neither view is trusted.
int FromTrustedViews(const std::string& key, const PathKey& parts, const std::string& rest,
                     std::string* hostDir) {
  if (const DirectoryView* known = TrustedViewByKey(key)) {
    hostDir->assign(known->hostDir);
    return 0;
  }
  const DirectoryView* parent =
      TrustedViewByKey(std::string_view(key).substr(0, parts.parentLength));
  if (!parent) return -1;
  // The key ends in the last component upper-cased: its DOS name when the
  // parent has an entry of that name.
  char dosName[13];
  if (parts.lastNamedLength < sizeof dosName) {
    std::memcpy(dosName, key.data() + key.size() - parts.lastNamedLength, parts.lastNamedLength);
    dosName[parts.lastNamedLength] = '\0';
    if (const ViewEntry* entry = FindDosName(*parent, dosName)) {
      hostDir->assign(parent->hostDir);
      if (*hostDir != "/") *hostDir += '/';
      *hostDir += HostNameOf(*parent, *entry);
      return 0;
    }
  }
  std::string hostName = HostNameIn(parent, parent->hostDir,
                                    rest.substr(parts.lastNamedAt, parts.lastNamedLength), dosName);
  if (hostName.empty()) return kDosErrPathNotFound;
  *hostDir = Joined(parent->hostDir, hostName);
  return 0;
}

// The directory reached component by component from start, through the
// views of the directories on the way (keyed when the path is plain).
int WalkComponents(const std::string& start, const std::string& floor, const std::string& within,
                   bool plain, std::string* hostDir) {
  std::string dir = start, stepKey = start;
  for (const std::string& part : Components(within)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (dir == floor) {
        if (floor != "/") return kDosErrPathNotFound;  // DOS has nothing above a root
        continue;
      }
      dir = dir.substr(0, dir.rfind('/'));
      if (dir.empty()) dir = "/";
      continue;
    }
    dir = Step(dir, plain ? stepKey : "", part);
    if (dir.empty()) return kDosErrPathNotFound;
    stepKey += '\\';
    stepKey += DosUpperText(part);
  }
  *hostDir = dir;
  return 0;
}

}  // namespace

int ResolveDosDirectory(const char* dosPath, std::string* hostDir, std::string* lastPart,
                        std::string* dosKey) {
  // Scratch, kept from call to call only for its capacity: a walk resolves
  // two paths for every directory.
  static std::string start, rest, floor, key;
  if (int error = StartOf(dosPath, &start, &rest, &floor)) return error;
  size_t lastSlash = rest.find_last_of("\\/");
  size_t lastStart = lastSlash == std::string::npos ? 0 : lastSlash + 1;
  lastPart->assign(rest, lastStart, std::string::npos);
  PathKey parts = KeyOf(start, rest, lastStart, &key);
  if (parts.plain && parts.lastNamedLength > 0) {
    int found = FromTrustedViews(key, parts, rest, hostDir);
    if (found == 0) dosKey->assign(key);
    if (found >= 0) return found;
  }
  if (int error = WalkComponents(start, floor, rest.substr(0, lastStart), parts.plain, hostDir))
    return error;
  if (parts.plain)
    dosKey->assign(key);
  else
    dosKey->clear();
  return 0;
}

std::string HostNameOfTyped(const std::string& dir, const std::string& typed, char dosName[13]) {
  int error = 0;
  return HostNameIn(ViewForLookup(dir, "", &error), dir, typed, dosName);
}

std::string HostPathOfTyped(const std::string& dir, const std::string& typed) {
  char dosName[13];
  std::string hostName = HostNameOfTyped(dir, typed, dosName);
  return Joined(dir, hostName.empty() ? typed : hostName);
}

int ResolveDosFile(const char* dosPath, std::string* hostPath) {
  std::string dir, last, key;
  if (int error = ResolveDosDirectory(dosPath, &dir, &last, &key)) return error;
  if (last.empty() || last == "." || last == "..") return kDosErrAccessDenied;  // a directory
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kDosErrPathNotFound;
  *hostPath = HostPathOfTyped(dir, last);
  return 0;
}

// The directory and the entry through the views the walk has just read and
// may still trust: no host call for a file the walk found, so the CSV
// companion costs the scan little.
// A path that ends in a separator names the directory itself.
bool HostDirPathOf(const char* dosPath, char* out, size_t size, size_t* hostLength) {
  std::string hostDir, last, dosKey;
  if (ResolveDosDirectory(dosPath, &hostDir, &last, &dosKey) != 0) return false;
  std::string hostPath = last.empty() ? hostDir : HostPathOfTyped(hostDir, last);
  if (hostPath.size() >= size) return false;
  std::memcpy(out, hostPath.c_str(), hostPath.size() + 1);
  *hostLength = hostPath.size();
  return true;
}
