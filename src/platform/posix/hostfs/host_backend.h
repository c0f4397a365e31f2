// Host directories as DOS drives: the services behind hostDirectoryBackend
// (host_backend.cpp). Find First / Next in dos_find.cpp, files in files.cpp,
// IOCTL and free space in drive_table.cpp, host paths in dos_path.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dos.h"

bool HostDirFindFirst(const char* pattern, uint8_t attributeMask, FindRecord* record);
bool HostDirFindNext(FindRecord* record);

int HostDirOpenFile(const char* dosPath, const char* mode);
// A file named by a host path, not a DOS path (for HostFileOpen of
// platform/host.h); the other calls take its number as they take
// HostDirOpenFile's.
int HostDirOpenByHostPath(const char* hostPath, const char* mode);
long HostDirReadFile(int file, void* data, size_t n);
long HostDirWriteFile(int file, const void* data, size_t n);
bool HostDirSeekForward(int file, uint64_t distance);
bool HostDirSeekFromStart(int file, uint64_t offset);
bool HostDirSeekToEnd(int file, uint64_t* position);
int HostDirCloseFile(int file);
bool HostDirSetFileLength(int file, uint64_t length);
bool HostDirDeleteFile(const char* dosPath);
// Closes every host file, keeping what was written; only close(), so that
// signal handlers may call it.
void CloseAllHostDirFiles();

bool HostDirIoctlRemovable(int drive, uint8_t* al);
bool HostDirIoctlRemote(int drive, uint16_t* dx);
DiskFreeSpace HostDirDiskFreeSpace(int drive);

// The host path of the file (or, for a path ending in a separator, the
// directory) a DOS path names, resolved through the directory views.
bool HostDirPathOf(const char* dosPath, char* out, size_t size, size_t* hostLength);
