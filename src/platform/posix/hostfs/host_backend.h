// Host directories as DOS drives: the services behind hostDirectoryBackend
// (host_backend.cpp). Find First / Next in dos_find.cpp, files in files.cpp,
// IOCTL and free space in drives.cpp, host paths in host.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dos.h"

bool HostFindFirst(const char* pattern, uint8_t attributeMask, FindRecord* record);
bool HostFindNext(FindRecord* record);

int HostOpenFile(const char* dosPath, const char* mode);
// A file named by a host path, not a DOS path (HostPathOpen, platform/host.h);
// the other calls take its number as they take HostOpenFile's.
int HostOpenPath(const char* hostPath, const char* mode);
long HostReadFile(int file, void* data, size_t n);
long HostWriteFile(int file, const void* data, size_t n);
bool HostSeekForward(int file, uint64_t distance);
bool HostSeekFromStart(int file, uint64_t offset);
bool HostSeekToEnd(int file, uint64_t* position);
int HostCloseFile(int file);
bool HostSetFileLength(int file, uint64_t length);
bool HostDeleteFile(const char* dosPath);
// Closes every host file, keeping what was written; only close(), so that
// signal handlers may call it.
void CloseAllHostFiles();

bool HostIoctlRemovable(int drive, uint8_t* al);
bool HostIoctlRemote(int drive, uint16_t* dx);
DiskFreeSpace HostDiskFreeSpace(int drive);

// The host path of the file (or, for a path ending in a separator, the
// directory) a DOS path names.
bool HostFilePath(const char* dosPath, char* out, size_t size, size_t* hostLength);
