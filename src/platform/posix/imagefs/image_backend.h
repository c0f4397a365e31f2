// Disk-image volumes as DOS drives: the services behind imageDriveBackend
// (image_backend.cpp). Find First / Next in image_find.cpp, files in
// image_files.cpp, IOCTL, free space and provenance in image_drives.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dos.h"

bool ImageFindFirst(const char* pattern, uint8_t attributeMask, FindRecord* record);
bool ImageFindNext(FindRecord* record);

// Files are read-only: "wb" and "ab" are refused with DOS error 5 (access
// denied).
int ImageOpenFile(const char* name, const char* mode);
long ImageReadFile(int file, void* data, size_t n);
bool ImageSeekForward(int file, uint64_t distance);
bool ImageSeekFromStart(int file, uint64_t offset);
// The position at the file's size as its directory entry gives it.
bool ImageSeekToEnd(int file, uint64_t* position);
int ImageCloseFile(int file);

bool ImageIoctlRemovable(int drive, uint8_t* al);
bool ImageIoctlRemote(int drive, uint16_t* dx);
DiskFreeSpace ImageDiskFreeSpace(int drive);

// "disks/d07.img::\UTIL\X.EXE" for a DOS path on an image drive, with the
// partition as Linux numbers it on a partitioned disk ("hd.img:5::\X.EXE"),
// into out, and in *imageLength the length of the image's name at its
// start; false, with out empty, for other paths and when it does not fit.
bool ImageProvenance(const char* dosPath, char* out, size_t size, size_t* imageLength);
