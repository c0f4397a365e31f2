// What the parts of the image drives share: the drive records, the cache of
// directory listings and DOS path resolution on an image volume. Only for
// image_drives.cpp, image_find.cpp, image_files.cpp and drive_account.cpp.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "images/disk_image.h"
#include "images/image_path.h"

struct ImageDrive {
  bool present = false;              // the letter is an image drive (perhaps empty)
  std::shared_ptr<DiskImage> image;  // nullptr: no disk in the drive
  size_t volume = 0;                 // which of the image's volumes
  std::string imagePath;             // the image as the operator named it
  bool removable = false, remote = false;
  std::string label;        // the map's label= ("" keeps the disk's own)
  uint32_t generation = 0;  // new whenever the drive gets another volume
  bool fromMap = false;     // placed for a map entry (not a diskette series' drive)
  VolumeWalk walk;          // what the searches have entered since the last wait
  // The length of each ISO 9660 directory as the first entry met for it gives.
  std::unordered_map<uint32_t, uint32_t> lengths;
};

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
