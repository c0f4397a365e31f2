// DOS paths to host paths: drive letter or host directory first, then each
// component looked up by its DOS name in the view of its parent.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos.h"
#include "platform/posix/dos_view.h"
#include "platform/posix/drives.h"

namespace {

// Recently resolved directory components, so that a deep walk does not need
// the views of all its ancestors for every search it starts.
struct Resolved {
  std::string dir;
  std::string dosName;
  std::string hostName;
  uint64_t lastUse = 0;
};
std::array<Resolved, 64> resolved;
uint64_t resolveClock = 0;

// Whole directories resolved lately, by start directory and DOS path: a walk
// resolves each level from its parent's entry here instead of from the root,
// so a deep tree costs one component per level, not all of its ancestors.
std::unordered_map<std::string, std::string> resolvedDirs;
constexpr size_t kResolvedDirsLimit = 1024;

void RememberDirectory(const std::string& key, const std::string& hostDir) {
  if (resolvedDirs.size() >= kResolvedDirsLimit) resolvedDirs.clear();
  resolvedDirs[key] = hostDir;
}

std::string UpperCase(const std::string& text) {
  std::string upper = text;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::string Joined(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The host name of the entry called part in dir: its DOS name first, then the
// host name as typed. "" when there is none.
std::string HostNameIn(const std::string& dir, const std::string& part, bool fresh) {
  std::string dosName = UpperCase(part);
  int error = 0;
  if (const DirectoryView* view = ViewOf(dir, fresh, &error))
    if (const ViewEntry* entry = FindDosName(*view, dosName.c_str()))
      return HostNameOf(*view, *entry);
  return Exists(Joined(dir, part)) ? part : "";
}

std::string MemoizedHostName(const std::string& dir, const std::string& part) {
  std::string dosName = UpperCase(part);
  Resolved* oldest = &resolved[0];
  for (Resolved& r : resolved) {
    if (r.lastUse != 0 && r.dir == dir && r.dosName == dosName) {
      r.lastUse = ++resolveClock;
      return r.hostName;
    }
    if (r.lastUse < oldest->lastUse) oldest = &r;
  }
  std::string hostName = HostNameIn(dir, part, false);
  if (!hostName.empty()) *oldest = {dir, dosName, hostName, ++resolveClock};
  return hostName;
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
int StartOf(const std::string& path, std::string* dir, std::string* rest, std::string* floor) {
  char c = path.empty() ? 0 : path[0];
  if (path.size() >= 2 && path[1] == ':' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
    const HostDrive* drive = FindDrive((c | 0x20) - 'a' + 1);
    if (!drive) return kDosErrPathNotFound;
    *dir = *floor = drive->root;
    *rest = path.substr(2);
    return 0;
  }
  *floor = "/";
  *rest = path;
  if (c == '/' || c == '\\') {
    *dir = "/";
    return 0;
  }
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) return kDosErrPathNotFound;
  *dir = cwd;
  return 0;
}

}  // namespace

int ResolveDosDirectory(const char* dosPath, std::string* hostDir, std::string* lastPart) {
  std::string dir, rest, floor;
  if (int error = StartOf(dosPath, &dir, &rest, &floor)) return error;
  std::vector<std::string> parts = Components(rest);
  *lastPart = parts.back();
  parts.pop_back();
  // Paths without "." or ".." go through resolvedDirs; empty parts (the
  // separator after the drive, doubled separators) name nothing.
  bool plain = true;
  int named = 0;
  std::string key = dir, parentKey, lastNamed;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (part == "." || part == "..") plain = false;
    parentKey = key;
    key += '\\';
    key += UpperCase(part);
    lastNamed = part;
    ++named;
  }
  plain = plain && named > 0;
  if (plain) {
    if (auto found = resolvedDirs.find(key); found != resolvedDirs.end()) {
      *hostDir = found->second;
      return 0;
    }
    if (auto parent = resolvedDirs.find(parentKey); parent != resolvedDirs.end()) {
      std::string hostName = MemoizedHostName(parent->second, lastNamed);
      if (hostName.empty()) return kDosErrPathNotFound;
      *hostDir = Joined(parent->second, hostName);
      RememberDirectory(key, *hostDir);
      return 0;
    }
  }
  for (const std::string& part : parts) {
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
    std::string hostName = MemoizedHostName(dir, part);
    if (hostName.empty()) return kDosErrPathNotFound;
    dir = Joined(dir, hostName);
  }
  if (plain) RememberDirectory(key, dir);
  *hostDir = dir;
  return 0;
}

int ResolveDosFile(const char* dosPath, std::string* hostPath) {
  std::string dir, last;
  if (int error = ResolveDosDirectory(dosPath, &dir, &last)) return error;
  if (last.empty() || last == "." || last == "..") return kDosErrAccessDenied;  // a directory
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kDosErrPathNotFound;
  std::string hostName = HostNameIn(dir, last, true);
  *hostPath = Joined(dir, hostName.empty() ? last : hostName);
  return 0;
}

void ForgetResolvedPaths() {
  for (Resolved& r : resolved) r = Resolved{};
  resolvedDirs.clear();
}
