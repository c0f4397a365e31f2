// DOS paths on one volume of a disk image, resolved through its directories
// by their DOS names, and the rules that keep a walk of a damaged or hostile
// image from going round in circles: a path never passes a directory twice,
// and a walk makes each search of a directory once. Used by the image drives
// and the disk-image fuzz targets, which walk as the program does.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "images/image_volume.h"

// The entries of a directory of the volume, from wherever the caller keeps
// them (the image drives' cache); valid until the next call.
using DirectoryLister = const std::vector<DosEntry>& (*)(void* context, VolumeDirectory directory);

struct VolumePath {
  VolumeDirectory directory;  // the directory that holds the last part
  std::string last;           // the last part as typed
  std::string dosPath;        // "\DIR\NAME" as DOS names it, upper case
};
// Resolves a path that follows the drive letter and its colon ("\UTIL\*.*",
// "UTIL\TOOL.EXE"; each drive's current directory is its root). 0, or DOS
// error 3 (path not found) for a directory that is not there and for parts
// that cannot make a path: an empty one ("A\\B"), "." and "..", an entry
// naming a directory the path has passed (itself or an ancestor). The
// directories are matched by name whole, case aside; a name holding a
// separator is taken as the parts it makes.
int ResolveVolumePath(const ImageVolume& volume, const char* path, DirectoryLister list,
                      void* context, VolumePath* out);

// ASCII case-insensitive comparison of a typed name with a stored one,
// whole names only.
bool SameDosName(const std::string& typed, const char* stored);

// The searches made on one disk since the program last waited for the
// operator. A walk searches each directory once for its files and once for
// its subdirectories; the same search again (directory, attribute mask and
// pattern) is the walk coming into that directory a second time, by a second
// entry naming it or a second path to it, and is refused.
struct VolumeSearch {
  uint32_t key;
  uint8_t mask;
  char pattern[11];
  bool operator==(const VolumeSearch& o) const {
    return key == o.key && mask == o.mask && std::memcmp(pattern, o.pattern, 11) == 0;
  }
};
struct VolumeSearchHash {
  size_t operator()(const VolumeSearch& s) const {
    return std::hash<std::string_view>()({s.pattern, 11}) ^ (size_t{s.key} << 8 | s.mask);
  }
};
struct VolumeWalk {
  std::unordered_set<VolumeSearch, VolumeSearchHash> searched;
};
// Whether this search may be made; notes it. The root may be searched at any
// time: no path comes back to it.
bool MaySearch(VolumeWalk* walk, uint32_t key, uint8_t mask, const char pattern[11]);
