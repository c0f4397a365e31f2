// What serves a drive: a record of the DOS services a kind of drive gives,
// one record for host directories (host_backend.cpp) and one for disk-image
// volumes (image_backend.cpp). Each drive letter holds the record that
// serves it; the DOS services of the Linux layer (drive_backend.cpp) look it
// up once and call it, and the handles and search records they give out
// remember the record that made them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dos.h"

struct DriveBackend {
  const char* name;  // for messages and tests: "host", "image"

  // Find First / Find Next as DOS gives them (errorNumber set on false).
  // The record's searchSlot is the backend's own below kBackendSlotBits; the
  // bits above name the backend and are not seen by it.
  bool (*findFirst)(const char* pattern, uint8_t attributeMask, FindRecord* record);
  bool (*findNext)(FindRecord* record);

  // Files. open takes a DOS path without wildcards and a mode of "rb", "wb"
  // or "ab", and gives the backend's own number for the file (>= 0), or -1
  // with errorNumber set. The other calls take that number. write is
  // nullptr for a backend whose files are only read.
  int (*open)(const char* dosPath, const char* mode);
  long (*read)(int file, void* data, size_t n);
  long (*write)(int file, const void* data, size_t n);
  bool (*seekForward)(int file, uint64_t distance);
  bool (*seekFromStart)(int file, uint64_t offset);
  bool (*seekToEnd)(int file, uint64_t* position);
  int (*close)(int file);

  // The drive's kind and space (1 = A:, 0 = the current drive).
  bool (*ioctlRemovable)(int drive, uint8_t* al);
  bool (*ioctlRemote)(int drive, uint16_t* dx);
  DiskFreeSpace (*diskFreeSpace)(int drive);

  // Where a DOS path's file comes from, for the CSV companion: a host path,
  // or IMAGE::DOS-PATH, and how many of its first bytes are the host's own;
  // false when there is none or it does not fit.
  bool (*hostPathOf)(const char* dosPath, char* out, size_t size, size_t* hostLength);

  // The program waited for the operator, who may have changed the disks:
  // what the backend keeps must prove itself again. May be nullptr.
  void (*distrust)();
};

// The bits of FindRecord::searchSlot a backend may use.
constexpr uint32_t kBackendSlotBits = 0x0FFFFFFF;

extern const DriveBackend hostDirectoryBackend;  // host_backend.cpp
extern const DriveBackend imageDriveBackend;     // image_backend.cpp

// The backend that serves a drive (1 = A:; 0, the current drive, and letters
// nobody claimed are host directories).
const DriveBackend& DriveBackendOf(int drive);
// The drive a DOS path names by its letter (1 = A:), 0 for a path without one.
int DriveOfPath(const char* dosPath);
// The backend that serves a DOS path: its drive letter's, host directories
// for a path without one.
const DriveBackend& DriveBackendOfPath(const char* dosPath);
// Makes backend serve the drive (1 = A:); nullptr gives it back to the host
// directories. At most 15 backends besides the host's.
void SetDriveBackend(int drive, const DriveBackend* backend);
// The operator may have changed the disks: every backend is told.
void DistrustDrives();
