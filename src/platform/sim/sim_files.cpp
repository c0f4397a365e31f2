// Files of the simulated PC: path resolution on the in-memory drives, open,
// read, write with injected faults, seek and close.
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_rules.h"
#include "platform/host.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace sim {

namespace {

// Keeps open files as slots in one vector, whose index is the handle, and finds their nodes by
// walking the in-memory drive trees. Opening resolves a path, applies the node's injected error
// and attributes, then adds a slot; reads, writes and seeks go through Handle, which refuses
// closed slots. Injected write faults count bytes across all files through pc.bytesWritten, while
// read faults belong to a node.
struct OpenFile {
  // Null marks a closed slot.
  Node* node = nullptr;
  // May lie beyond the end of the content after a seek.
  uint64_t position = 0;
  bool writing = false;
};
std::vector<OpenFile> handles;

// Empty components are dropped, so "\DOS\\BIN\" gives DOS and BIN, and a path with or without a
// leading separator starts at the root.
std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// The pointer is good only until the next open, which may move the vector's storage.
OpenFile* Handle(int handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= handles.size() || !handles[handle].node) {
    errorNumber = kDosErrInvalidHandle;
    return nullptr;
  }
  return &handles[handle];
}

}  // namespace

// The result tells callers what went wrong. A missing last component leaves node null but parent
// set, which is where a new file can go; a missing or non-directory component earlier leaves both
// null. The root has a node, no parts and no parent.
SimPath ResolveSimPath(const std::string& path, bool asDirectory) {
  SimPath result;
  std::string rest = path;
  result.drive = pc.currentDrive;
  if (rest.size() >= 2 && rest[1] == ':') {
    result.drive = DosUpper(rest[0]) - 'A' + 1;
    rest = rest.substr(2);
  }
  // This returns before parts is filled, so empty parts can mean a missing drive as well as the
  // root; OpenSimFile checks the drive to tell them apart.
  if (result.drive < 1 || result.drive > 26 || !pc.drives[result.drive - 1].exists) return result;
  result.parts = Split(rest);
  Node* node = &pc.drives[result.drive - 1].root;
  Node* parent = nullptr;
  for (size_t i = 0; i < result.parts.size(); ++i) {
    parent = node;
    node = node->Find(result.parts[i]);
    bool last = i + 1 == result.parts.size();
    if (!node) {
      if (!last) parent = nullptr;
      break;
    }
    if (!last && !(node->attribute & kAttrDirectory)) {
      node = nullptr;
      parent = nullptr;
      break;
    }
  }
  // The root is exempt because its node need not carry the directory attribute.
  if (node && asDirectory && !(node->attribute & kAttrDirectory) && !result.parts.empty())
    node = nullptr;
  result.node = node;
  result.parent = result.parts.empty() ? nullptr : parent;
  return result;
}

void SetSimReadFault(int dosNumber, const std::string& words) {
  errorNumber = dosNumber;
  pc.readFault = words;
}

void CloseAllSimFiles() {
  handles.clear();
  pc.openFiles = 0;
  ForgetSimSearches();
}

Node* FindPath(const std::string& dosPath) { return ResolveSimPath(dosPath, false).node; }

// A missing file and an empty one both give an empty string.
std::string ReadFile(const std::string& dosPath) {
  Node* node = FindPath(dosPath);
  return node ? node->content : std::string();
}

}  // namespace sim

using sim::pc;

namespace {

int OpenSimFile(const char* name, const char* mode) {
  pc.readFault.clear();
  sim::SimPath where = sim::ResolveSimPath(name, false);
  bool reading = mode[0] == 'r';
  // Empty parts cover the root and a missing drive. The root is refused as access denied, the rest
  // as path not found.
  if (where.parts.empty() || (!where.node && !where.parent)) {
    errorNumber = where.parts.empty() && where.drive >= 1 && where.drive <= 26 &&
                          pc.drives[where.drive - 1].exists
                      ? kDosErrAccessDenied
                      : kDosErrPathNotFound;
    return -1;
  }
  sim::Node* node = where.node;
  if (node && (node->attribute & kAttrDirectory)) {
    errorNumber = kDosErrAccessDenied;
    return -1;
  }
  // The injected error is tested before the read-only check, creation and truncation, so a failing
  // open leaves the content as it was.
  if (node && node->openError) {
    errorNumber = node->openError;
    // A name that is gone is no fault of the disk.
    if (node->openError != kDosErrFileNotFound && node->openError != kDosErrPathNotFound)
      sim::SetSimReadFault(node->openError, node->openError == kDosErrAccessDenied
                                                ? "Permission denied"
                                                : node->faultText);
    return -1;
  }
  if (reading && !node) {
    errorNumber = kDosErrFileNotFound;
    return -1;
  }
  if (!reading && node && (node->attribute & kAttrReadOnly)) {
    errorNumber = kDosErrAccessDenied;
    return -1;
  }
  // Reached only for modes other than reading; the resolved parent is known to exist here.
  if (!node) node = &where.parent->AddFile(where.parts.back());
  sim::OpenFile file;
  file.node = node;
  file.writing = !reading;
  if (mode[0] == 'w') node->content.clear();
  // Appending only sets the starting position; a later seek can move writes elsewhere.
  if (mode[0] == 'a') file.position = node->content.size();
  sim::handles.push_back(file);
  ++pc.openFiles;
  return static_cast<int>(sim::handles.size() - 1);
}

}  // namespace

int DosOpenFile(const char* name, const char* mode) {
  // Logged before the attempt, so names that fail to open are in the list too.
  pc.opened.push_back(name);
  return OpenSimFile(name, mode);
}

int HostFileOpen(const char* hostPath, const char* mode) {
  pc.hostPathsOpened.push_back(hostPath);
  return OpenSimFile(hostPath, mode);
}

bool HostFileHoldsData(const char* hostPath) {
  const sim::Node* node = sim::FindPath(hostPath);
  return node && !(node->attribute & kAttrDirectory) && node->Size() > 0;
}

bool HostFileExists(const char* hostPath) {
  const sim::Node* node = sim::FindPath(hostPath);
  return node && !(node->attribute & kAttrDirectory);
}

bool HostFileDelete(const char* hostPath) { return DosDeleteFile(hostPath); }

long DosWriteFile(int handle, const void* data, size_t n) {
  sim::NoteStatusLine();
  sim::OpenFile* file = sim::Handle(handle);
  if (!file) return -1;
  if (!file->writing) {
    errorNumber = kDosErrAccessDenied;
    return -1;
  }
  ++pc.writeCalls;
  size_t allowed = n;
  const sim::WriteFault& fault = pc.writeFault;
  // The limit is on the running total. With failAfterBytes 100 and 90 bytes written, a write of 20
  // stores 10, moves the position by 10 and returns -1; the next write stores nothing and fails.
  if (fault.failAfterBytes >= 0 && pc.bytesWritten + static_cast<long>(n) > fault.failAfterBytes)
    allowed = static_cast<size_t>(fault.failAfterBytes - pc.bytesWritten);
  std::string& content = file->node->content;
  // After a seek past the end the gap is filled with zero bytes first, since std::string::replace
  // throws when its start lies beyond the end.
  if (content.size() < file->position) content.resize(file->position);
  // Replace cuts its range at the end of the string, so one call both overwrites and extends: 5
  // bytes at position 4 of a 6-byte file replace 2 and leave 9.
  content.replace(file->position, allowed, static_cast<const char*>(data), allowed);
  file->position += allowed;
  pc.bytesWritten += static_cast<long>(allowed);
  if (allowed < n) {
    // A negative number makes the write fail while errorNumber keeps its earlier value.
    if (fault.errorNumber >= 0) errorNumber = fault.errorNumber;
    return -1;
  }
  return static_cast<long>(n);
}

long DosReadFile(int handle, void* data, size_t n) {
  pc.readFault.clear();
  sim::OpenFile* file = sim::Handle(handle);
  if (!file) return -1;
  const sim::Node& node = *file->node;
  const std::string& content = node.content;
  // Tested before the end of file, so a fault placed exactly at the content's size gives an error
  // instead of 0.
  if (node.readFaultAt >= 0 && file->position >= static_cast<uint64_t>(node.readFaultAt)) {
    sim::SetSimReadFault(kDosErrGeneralFailure, node.faultText);
    return -1;
  }
  if (file->position >= content.size()) return 0;
  size_t count = content.size() - file->position;
  if (count > n) count = n;
  // The read is cut short to end at the fault: at position 60 with a fault at 100, a request for
  // 64 returns 40, and the next read fails.
  if (node.readFaultAt >= 0 && file->position + count > static_cast<uint64_t>(node.readFaultAt))
    count = static_cast<size_t>(node.readFaultAt - static_cast<int64_t>(file->position));
  std::memcpy(data, content.data() + file->position, count);
  file->position += count;
  if (file->position > pc.farthestRead) pc.farthestRead = file->position;
  return static_cast<long>(count);
}

// No bound is applied: past the end, reads return 0 and writes fill the gap.
bool DosSeekForward(int handle, uint64_t distance) {
  sim::OpenFile* file = sim::Handle(handle);
  if (!file) return false;
  file->position += distance;
  return true;
}

bool DosSeekFromStart(int handle, uint64_t offset) {
  sim::OpenFile* file = sim::Handle(handle);
  if (!file) return false;
  file->position = offset;
  return true;
}

bool DosSeekToEnd(int handle, uint64_t* position) {
  sim::OpenFile* file = sim::Handle(handle);
  if (!file) return false;
  file->position = *position = file->node->content.size();
  return true;
}

int DosCloseFile(int handle) {
  sim::OpenFile* file = sim::Handle(handle);
  if (!file) return -1;
  // The slot is kept, not erased, so other handles keep their numbers, and closing this one twice
  // fails in Handle.
  file->node = nullptr;
  --pc.openFiles;
  return 0;
}

bool DosSetFileLength(int handle, uint64_t length) {
  sim::OpenFile* file = sim::Handle(handle);
  if (!file) return false;
  if (!file->writing) {
    errorNumber = kDosErrAccessDenied;
    return false;
  }
  // Works both ways: a shorter length cuts the content, a longer one adds zero bytes. The position
  // moves to the new end.
  file->node->content.resize(length);
  file->position = length;
  return true;
}

bool DosDeleteFile(const char* name) {
  sim::SimPath where = sim::ResolveSimPath(name, false);
  // The root has a node but no parent, so it is refused like a directory, with access denied.
  if (!where.node || !where.parent || (where.node->attribute & kAttrDirectory)) {
    errorNumber = where.node ? kDosErrAccessDenied : kDosErrFileNotFound;
    return false;
  }
  where.parent->children.remove_if([&](const sim::Node& child) { return &child == where.node; });
  // Only deletions that succeeded are logged.
  pc.deleted.push_back(name);
  return true;
}
