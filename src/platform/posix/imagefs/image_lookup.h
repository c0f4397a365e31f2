// What the parts of the image drives share: the drive records (kept in
// the layer's record), the cache of directory listings and DOS path
// resolution on an image volume. Only for the image drives' files and
// drive_account.cpp.
#pragma once
#include <vector>

#include "images/image_path.h"
#include "platform/posix/layer_state.h"

// The image drive of a drive number (1 = A:), or nullptr.
ImageDrive* ImageDriveAt(int drive);
// The drive's volume, or nullptr when it has no disk.
const ImageVolume* VolumeOf(const ImageDrive& drive);

// The entries of a directory of the drive's volume, from a small cache
// keyed by drive, disk and directory. Valid until the next call. When the
// image could not be read (a read failed, or the container's reader did)
// while the directory was listed, *fault gets why, else nullptr: the
// entries are those read before.
const std::vector<DosEntry>& ImageListing(int drive, VolumeDirectory directory,
                                          const char** fault = nullptr);

// A DOS path on an image drive, resolved through the directories.
struct ImagePath : VolumePath {
  int drive = 0;
};
// 0, or the DOS error: 3 for a directory that is not there or a path that
// cannot be one (ResolveVolumePath), 15 for no disk.
int ResolveImagePath(const char* dosPath, ImagePath* path);
