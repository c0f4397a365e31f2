// Container kinds by signature, the dispatch to each library's reader, and
// the rules they share (parent names, error lines).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/containers/container_image.h"
#include "platform/posix/containers/reader/container_libs.h"

namespace {

struct KindFacts {
  ContainerKind kind;
  const char* name;
  const char* library;
  bool built;
};

constexpr KindFacts kKinds[] = {
#ifdef TALVIKON_HAVE_LIBVHDI
    {ContainerKind::kVhd, "VHD", "libvhdi", true},
    {ContainerKind::kVhdx, "VHDX", "libvhdi", true},
#else
    {ContainerKind::kVhd, "VHD", "libvhdi", false},
    {ContainerKind::kVhdx, "VHDX", "libvhdi", false},
#endif
#ifdef TALVIKON_HAVE_LIBVMDK
    {ContainerKind::kVmdk, "VMDK", "libvmdk", true},
#else
    {ContainerKind::kVmdk, "VMDK", "libvmdk", false},
#endif
#ifdef TALVIKON_HAVE_LIBQCOW
    {ContainerKind::kQcow, "QCOW", "libqcow", true},
#else
    {ContainerKind::kQcow, "QCOW", "libqcow", false},
#endif
#ifdef TALVIKON_HAVE_LIBEWF
    {ContainerKind::kEwf, "EWF", "libewf", true},
#else
    {ContainerKind::kEwf, "EWF", "libewf", false},
#endif
};

const KindFacts* FactsOf(ContainerKind kind) {
  for (const KindFacts& facts : kKinds) {
    if (facts.kind == kind) return &facts;
  }
  return nullptr;
}

bool StartsWith(const uint8_t* bytes, size_t size, const char* signature, size_t length) {
  return size >= length && std::memcmp(bytes, signature, length) == 0;
}

// Reads up to size bytes at offset; the count read, 0 on an error.
size_t ReadSome(int fd, uint8_t* buffer, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    ssize_t got = pread(fd, buffer + done, size - done, offset + static_cast<off_t>(done));
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

std::string Named(const std::string& path, const std::string& message) {
  return path + ": " + message;
}

LibraryPtr OpenByKind(ContainerKind kind, const std::string& path, std::string* error) {
  switch (kind) {
    case ContainerKind::kVhd:
    case ContainerKind::kVhdx:
      return OpenVhdiContainer(path, 0, error);
    case ContainerKind::kVmdk:
      return OpenVmdkContainer(path, 0, error);
    case ContainerKind::kQcow:
      return OpenQcowContainer(path, 0, error);
    case ContainerKind::kEwf:
      return OpenEwfContainer(path, error);
    case ContainerKind::kNone:
      break;
  }
  *error = "not a disk image container";
  return nullptr;
}

std::string MissingLibrary(const std::string& path, ContainerKind kind) {
  return Named(path, std::string(ContainerKindName(kind)) + " image, but this build has no " +
                         ContainerLibraryName(kind) + " to read it");
}

}  // namespace

ContainerKind ContainerKindOf(const uint8_t* head, size_t headSize, const uint8_t* tail,
                              size_t tailSize) {
  if (StartsWith(head, headSize, "vhdxfile", 8)) return ContainerKind::kVhdx;
  if (StartsWith(head, headSize, "QFI\xfb", 4)) return ContainerKind::kQcow;
  if (StartsWith(head, headSize, "KDMV", 4) || StartsWith(head, headSize, "COWD", 4) ||
      StartsWith(head, headSize, "# Disk DescriptorFile", 21)) {
    return ContainerKind::kVmdk;
  }
  if (StartsWith(head, headSize, "EVF\x09\x0d\x0a\xff\x00", 8)) return ContainerKind::kEwf;
  // The VHD footer is the last 512 bytes; Virtual PC before 2004 wrote 511.
  if (tailSize >= 512 && StartsWith(tail + tailSize - 512, 512, "conectix", 8)) {
    return ContainerKind::kVhd;
  }
  if (tailSize >= 511 && StartsWith(tail + tailSize - 511, 511, "conectix", 8)) {
    return ContainerKind::kVhd;
  }
  // A dynamic VHD also keeps a copy of its footer at the start.
  if (StartsWith(head, headSize, "conectix", 8)) return ContainerKind::kVhd;
  return ContainerKind::kNone;
}

ContainerKind ContainerKindOfFile(const std::string& path) {
  int fd = OpenHostFileToRead(path);
  if (fd < 0) return ContainerKind::kNone;
  ContainerKind kind = ContainerKindOfFd(fd);
  close(fd);
  return kind;
}

ContainerKind ContainerKindOfFd(int fd) {
  struct stat st {};
  uint8_t head[kContainerHeadBytes] = {};
  uint8_t tail[kContainerTailBytes] = {};
  size_t headSize = 0;
  size_t tailSize = 0;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    headSize = ReadSome(fd, head, sizeof head, 0);
    off_t tailStart = st.st_size > static_cast<off_t>(sizeof tail)
                          ? st.st_size - static_cast<off_t>(sizeof tail)
                          : 0;
    tailSize = ReadSome(fd, tail, static_cast<size_t>(st.st_size - tailStart), tailStart);
  }
  return ContainerKindOf(head, headSize, tail, tailSize);
}

const char* ContainerKindName(ContainerKind kind) {
  const KindFacts* facts = FactsOf(kind);
  return facts ? facts->name : "";
}

const char* ContainerLibraryName(ContainerKind kind) {
  const KindFacts* facts = FactsOf(kind);
  return facts ? facts->library : "";
}

bool ContainerLibraryBuilt(ContainerKind kind) {
  const KindFacts* facts = FactsOf(kind);
  return facts && facts->built;
}

ContainerHandle OpenContainer(const std::string& path, std::string* reason) {
  if (!IsRegularHostFile(path)) {
    *reason = OneLineReason(Named(path, "not a regular file that can be read"));
    return nullptr;
  }
  return OpenContainerOfKind(ContainerKindOfFile(path), path, reason);
}

ContainerHandle OpenContainerOfKind(ContainerKind kind, const std::string& path,
                                    std::string* reason) {
  if (kind == ContainerKind::kNone) {
    *reason = OneLineReason(Named(path, "not a disk image container"));
    return nullptr;
  }
  if (!ContainerLibraryBuilt(kind)) {
    *reason = OneLineReason(MissingLibrary(path, kind));
    return nullptr;
  }
  return StartContainerReader(
      kind, path, [&](std::string* error) { return OpenByKind(kind, path, error); }, reason);
}

ContainerHandle OpenContainerInMemory(const uint8_t* data, size_t size, std::string* reason) {
  const std::string path = "(memory)";
  size_t tailSize = size < kContainerTailBytes ? size : kContainerTailBytes;
  ContainerKind kind = size == 0 ? ContainerKind::kNone
                                 : ContainerKindOf(data, size, data + size - tailSize, tailSize);
  if (kind == ContainerKind::kNone) {
    *reason = Named(path, "not a disk image container");
    return nullptr;
  }
  if (!ContainerLibraryBuilt(kind)) {
    *reason = MissingLibrary(path, kind);
    return nullptr;
  }
  auto open = [&](std::string* error) -> LibraryPtr {
    std::vector<uint8_t> bytes(data, data + size);
    if (kind == ContainerKind::kQcow) return OpenQcowInMemory(std::move(bytes), error);
    if (kind == ContainerKind::kVhd || kind == ContainerKind::kVhdx) {
      return OpenVhdiInMemory(std::move(bytes), error);
    }
    *error = "only files can be read for this kind";
    return nullptr;
  };
  return StartContainerReader(kind, path, open, reason);
}

int OpenHostFileToRead(const std::string& path) {
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int fd = open(path.c_str(), flags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = open(path.c_str(), flags);
  return fd;
}

bool IsRegularHostFile(const std::string& path) {
  int fd = OpenHostFileToRead(path);
  if (fd < 0) return false;
  struct stat st {};
  bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  return regular;
}

std::string ContainerParentPath(const std::string& childPath, const std::string& storedName) {
  if (storedName.empty()) return "";
  std::string dir = ".";
  size_t slash = childPath.rfind('/');
  if (slash != std::string::npos) dir = slash == 0 ? "/" : childPath.substr(0, slash);
  bool absolute = storedName[0] == '/' || storedName[0] == '\\' ||
                  (storedName.size() >= 2 && storedName[1] == ':');
  std::string relative = storedName;
  if (absolute || relative.find('\\') != std::string::npos) {
    size_t cut = relative.find_last_of("/\\:");
    relative = relative.substr(cut + 1);
  }
  if (relative.empty()) return "";
  std::string candidate = (dir == "/" ? "" : dir) + "/" + relative;
  return IsRegularHostFile(candidate) ? candidate : "";
}

namespace {

// One line of a backtrace without its "function_name: " and its full stop.
std::string Message(std::string line) {
  size_t colon = line.find(": ");
  if (colon != std::string::npos &&
      line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == colon) {
    line.erase(0, colon + 2);
  }
  while (!line.empty() && (line.back() == '.' || line.back() == ' ' || line.back() == '\r')) {
    line.pop_back();
  }
  return line;
}

}  // namespace

std::string LibraryErrorLine(const char* text) {
  std::string all = text ? text : "";
  std::string inner = Message(all.substr(0, all.find('\n')));
  size_t end = all.find_last_not_of("\n");
  size_t lastStart = end == std::string::npos ? 0 : all.rfind('\n', end);
  lastStart = lastStart == std::string::npos ? 0 : lastStart + 1;
  std::string outer =
      Message(end == std::string::npos ? "" : all.substr(lastStart, end + 1 - lastStart));
  std::string line = outer == inner || inner.empty() ? outer : outer + " (" + inner + ")";
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  if (line.size() > 200) line.resize(200);
  return line;
}

std::string OneLineReason(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  if (text.size() > 300) text.resize(300);
  return text;
}

std::string ShownName(const std::string& stored) {
  return stored.size() <= 80 ? stored : stored.substr(0, 77) + "...";
}

std::string ParentPathToOpen(const std::string& path, const std::string& stored, int depth,
                             const std::string& role, std::string* error) {
  if (path.empty()) {
    *error = role + " " + ShownName(stored) + " cannot be opened for an image in memory";
    return "";
  }
  if (depth + 1 >= kMaxParentDepth) {
    *error = "more than " + std::to_string(kMaxParentDepth) + " " + role + "s (a loop?)";
    return "";
  }
  std::string parentPath = ContainerParentPath(path, stored);
  if (parentPath.empty()) *error = role + " " + ShownName(stored) + " not found";
  return parentPath;
}

std::string ParentFailure(const std::string& role, const std::string& parentPath,
                          const std::string& parentError) {
  bool named = parentError.rfind(role + " ", 0) == 0;
  return named ? parentError : role + " " + parentPath + ": " + parentError;
}
