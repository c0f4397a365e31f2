// The dispatch to each library's reader, and the rules they share: parent
// names, error lines.
#include "platform/posix/containers/reader/container_libs.h"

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

LibraryPtr OpenLibraryImage(ContainerKind kind, const std::string& path, std::string* error) {
  switch (kind) {
    // Both kinds share one library. Depth 0 marks the image the caller asked for, with no child
    // above it.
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

LibraryPtr OpenLibraryImageInMemory(ContainerKind kind, std::vector<uint8_t> bytes,
                                    std::string* error) {
  if (kind == ContainerKind::kQcow) return OpenQcowInMemory(std::move(bytes), error);
  if (kind == ContainerKind::kVhd || kind == ContainerKind::kVhdx) {
    return OpenVhdiInMemory(std::move(bytes), error);
  }
  *error = "only files can be read for this kind";
  return nullptr;
}

std::string ContainerParentPath(const std::string& childPath, const std::string& storedName) {
  if (storedName.empty()) return "";
  std::string dir = ".";
  size_t slash = childPath.rfind('/');
  if (slash != std::string::npos) dir = slash == 0 ? "/" : childPath.substr(0, slash);
  bool absolute = storedName[0] == '/' || storedName[0] == '\\' ||
                  (storedName.size() >= 2 && storedName[1] == ':');
  std::string relative = storedName;
  // A name with a backslash anywhere is cut to its last component, even a relative one:
  // "C:\VMs\base.vhd" is cut after index 6 and gives "base.vhd". A relative name with forward
  // slashes alone keeps its directories. One that ends in a separator leaves nothing and is
  // refused below.
  if (absolute || relative.find('\\') != std::string::npos) {
    size_t cut = relative.find_last_of("/\\:");
    relative = relative.substr(cut + 1);
  }
  if (relative.empty()) return "";
  std::string candidate = (dir == "/" ? "" : dir) + "/" + relative;
  return IsRegularHostFile(candidate) ? candidate : "";
}

std::string LibraryErrorLine(const char* text) {
  std::string all = text ? text : "";
  std::string inner = Message(all.substr(0, all.find('\n')));
  size_t end = all.find_last_not_of("\n");
  // The search starts at the last byte that is not a newline, so trailing newlines do not count as
  // an empty last line: for "a\nb\n", end is 2, the newline found is at 1, and outer is "b".
  size_t lastStart = end == std::string::npos ? 0 : all.rfind('\n', end);
  lastStart = lastStart == std::string::npos ? 0 : lastStart + 1;
  std::string outer =
      Message(end == std::string::npos ? "" : all.substr(lastStart, end + 1 - lastStart));
  // A backtrace of one line gives the same text twice, which is shown once, without brackets.
  std::string line = outer == inner || inner.empty() ? outer : outer + " (" + inner + ")";
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  if (line.size() > 200) line.resize(200);
  return line;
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
  // Depths 0 to 15 can be opened: an image at depth 14 may still open its parent, one at depth 15
  // may not. This ends the recursion for an image that names itself.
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
  // A parent's error that already starts with the role comes from further down the chain and
  // passes unchanged, so prefixes do not pile up at each level.
  bool named = parentError.rfind(role + " ", 0) == 0;
  return named ? parentError : role + " " + parentPath + ": " + parentError;
}
