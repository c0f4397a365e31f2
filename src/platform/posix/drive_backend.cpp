// The DOS drive and file services of the Linux layer: the DOS rules every
// kind of drive shares, then one call to the backend that serves the drive.
// A handle names its backend and the backend's own number for the file; a
// search record names its backend in the top bits of its slot.
#include "platform/posix/drive_backend.h"

#include <cstring>

#include "platform/dos.h"
#include "platform/host.h"
#include "platform/posix/hostfs/host_backend.h"
#include "platform/posix/hostfs/host_errors.h"
#include "platform/posix/layer_state.h"
#include "platform/posix/posix_internal.h"

namespace {

constexpr int kFirstHandle = 5;  // 0-4 are DOS's standard handles
constexpr int kTagShift = 28;

BackendState& state = layer.backends;

// The tag a backend's search records carry: 0 for the host directories.
uint32_t TagOf(const DriveBackend* backend) {
  if (backend == &hostDirectoryBackend) return 0;
  for (size_t i = 0; i < state.tagged.size(); ++i)
    if (state.tagged[i] == backend) return static_cast<uint32_t>(i + 1);
  return 0;
}

const DriveBackend* BackendOfTag(uint32_t tag) {
  if (tag == 0) return &hostDirectoryBackend;
  return tag <= state.tagged.size() ? state.tagged[tag - 1] : nullptr;
}

OpenHandle* HandleOf(int handle) {
  int index = handle - kFirstHandle;
  if (index < 0 || index >= kHandleLimit || !state.handles[index].backend) {
    errorNumber = kDosErrInvalidHandle;
    return nullptr;
  }
  return &state.handles[index];
}

bool IsOpenMode(const char* mode) {
  return std::strcmp(mode, "rb") == 0 || std::strcmp(mode, "wb") == 0 ||
         std::strcmp(mode, "ab") == 0;
}

}  // namespace

int DriveOfPath(const char* dosPath) {
  if (!dosPath || !dosPath[0] || dosPath[1] != ':') return 0;
  char letter = dosPath[0];
  return letter >= 'a' && letter <= 'z'   ? letter - 'a' + 1
         : letter >= 'A' && letter <= 'Z' ? letter - 'A' + 1
                                          : 0;
}

const DriveBackend& DriveBackendOf(int drive) {
  if (drive < 1 || drive > 26 || !state.byDrive[drive - 1]) return hostDirectoryBackend;
  return *state.byDrive[drive - 1];
}

const DriveBackend& DriveBackendOfPath(const char* dosPath) {
  return DriveBackendOf(DriveOfPath(dosPath));
}

void SetDriveBackend(int drive, const DriveBackend* backend) {
  if (drive < 1 || drive > 26) return;
  if (backend == &hostDirectoryBackend) backend = nullptr;
  if (backend && TagOf(backend) == 0) {
    size_t free = 0;
    while (free < state.tagged.size() && state.tagged[free]) ++free;
    if (free == state.tagged.size()) return;  // no tag left: the drive stays as it was
    state.tagged[free] = backend;
  }
  state.byDrive[drive - 1] = backend;
}

void DistrustDrives() {
  // The built-in backends are told even when no letter is theirs yet: an
  // image that was no image when the map was read may be one now.
  hostDirectoryBackend.distrust();
  imageDriveBackend.distrust();
  for (const DriveBackend* backend : state.tagged)
    if (backend && backend != &imageDriveBackend && backend->distrust) backend->distrust();
}

// --- Searches

bool DosFindFirst(const char* pattern, uint8_t attributeMask, FindRecord* record) {
  ForgetReadFault();
  const DriveBackend& backend = DriveBackendOfPath(pattern);
  bool found = backend.findFirst(pattern, attributeMask, record);
  record->searchSlot = (record->searchSlot & kBackendSlotBits) | TagOf(&backend) << kTagShift;
  return found;
}

bool DosFindNext(FindRecord* record) {
  ForgetReadFault();
  uint32_t tagBits = record->searchSlot & ~kBackendSlotBits;
  const DriveBackend* backend = BackendOfTag(tagBits >> kTagShift);
  if (!backend) {
    errorNumber = kDosErrNoMoreFiles;
    return false;
  }
  record->searchSlot &= kBackendSlotBits;
  bool found = backend->findNext(record);
  record->searchSlot = (record->searchSlot & kBackendSlotBits) | tagBits;
  return found;
}

// --- Files

namespace {

// A free DOS handle's index, or -1 with errorNumber set.
int FreeHandle() {
  for (int index = 0; index < kHandleLimit; ++index)
    if (!state.handles[index].backend) return index;
  errorNumber = kDosErrTooManyOpen;
  return -1;
}

}  // namespace

int DosOpenFile(const char* name, const char* mode) {
  ForgetReadFault();
  if (!IsOpenMode(mode)) {
    errorNumber = kDosErrGeneralFailure;
    return -1;
  }
  // DOS takes no wildcards in a name to open or create: "*.TK!" must never
  // become a host file of that name.
  const char* lastPart = name;
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') lastPart = p + 1;
  if (std::strpbrk(lastPart, "*?")) {
    errorNumber = mode[0] == 'r' ? kDosErrFileNotFound : kDosErrPathNotFound;
    return -1;
  }
  int index = FreeHandle();
  if (index < 0) return -1;
  const DriveBackend& backend = DriveBackendOfPath(name);
  int file = backend.open(name, mode);
  if (file < 0) return -1;
  state.handles[index] = {&backend, file};
  return index + kFirstHandle;
}

int HostFileOpen(const char* hostPath, const char* mode) {
  if (!IsOpenMode(mode)) {
    errorNumber = kDosErrGeneralFailure;
    return -1;
  }
  int index = FreeHandle();
  if (index < 0) return -1;
  int file = HostDirOpenByHostPath(hostPath, mode);
  if (file < 0) return -1;
  state.handles[index] = {&hostDirectoryBackend, file};
  return index + kFirstHandle;
}

long DosWriteFile(int handle, const void* data, size_t n) {
  OpenHandle* open = HandleOf(handle);
  if (!open) return -1;
  if (!open->backend->write) {
    errorNumber = kDosErrInvalidHandle;
    return -1;
  }
  return open->backend->write(open->file, data, n);
}

long DosReadFile(int handle, void* data, size_t n) {
  ForgetReadFault();
  OpenHandle* open = HandleOf(handle);
  return open ? open->backend->read(open->file, data, n) : -1;
}

bool DosSeekForward(int handle, uint64_t distance) {
  OpenHandle* open = HandleOf(handle);
  return open && open->backend->seekForward(open->file, distance);
}

bool DosSeekFromStart(int handle, uint64_t offset) {
  OpenHandle* open = HandleOf(handle);
  return open && open->backend->seekFromStart(open->file, offset);
}

bool DosSeekToEnd(int handle, uint64_t* position) {
  OpenHandle* open = HandleOf(handle);
  return open && open->backend->seekToEnd(open->file, position);
}

int DosCloseFile(int handle) {
  OpenHandle* open = HandleOf(handle);
  if (!open) return -1;
  OpenHandle closing = *open;
  *open = OpenHandle{};  // the backend has let the file go even when closing fails
  return closing.backend->close(closing.file);
}

// Only host directories hold files that are written.
bool DosSetFileLength(int handle, uint64_t length) {
  OpenHandle* open = HandleOf(handle);
  if (!open) return false;
  if (open->backend != &hostDirectoryBackend) {
    errorNumber = kDosErrAccessDenied;
    return false;
  }
  return HostDirSetFileLength(open->file, length);
}

bool DosDeleteFile(const char* name) {
  if (&DriveBackendOfPath(name) != &hostDirectoryBackend) {
    errorNumber = kDosErrAccessDenied;
    return false;
  }
  return HostDirDeleteFile(name);
}

void PosixCloseAllFiles() {
  // Also called from signal handlers: only close() and plain stores.
  CloseAllHostDirFiles();
  for (OpenHandle& open : state.handles)
    if (open.backend == &hostDirectoryBackend) open = OpenHandle{};
}

// --- Drives

bool DosIoctlRemovable(int drive, uint8_t* al) {
  return DriveBackendOf(drive).ioctlRemovable(drive, al);
}

bool DosIoctlRemote(int drive, uint16_t* dx) {
  return DriveBackendOf(drive).ioctlRemote(drive, dx);
}

DiskFreeSpace DosGetDiskFreeSpace(int drive) { return DriveBackendOf(drive).diskFreeSpace(drive); }

// The CSV companion's host_path.
bool HostPathOfDosPath(const char* dosPath, char* out, size_t size, size_t* hostLength) {
  out[0] = '\0';
  *hostLength = 0;
  return DriveBackendOfPath(dosPath).hostPathOf(dosPath, out, size, hostLength);
}
