// The fuzzing step the disk-image targets share: the input as an image in
// memory, walked as the program walks a drive (each directory's files, then
// its subdirectories by their DOS names, every search and open through the
// image drives' own path resolution and search rules), every file read, and
// the promises every image must keep: each directory entered once per walk,
// no file read past its size, round its chain or past the image, a listing
// the same every time, and work in proportion to the input's size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "state/run_state.h"
#include "fuzz_require.h"
#include "images/disk_image.h"
#include "images/image_path.h"
#include "platform/dos_rules.h"

struct ImageWalk {
  const ImageVolume* volume = nullptr;
  uint64_t imageSize = 0;
  std::map<uint32_t, std::vector<DosEntry>> listings;  // by key, as the drives keep them
  std::map<uint32_t, uint32_t> lengths;                // the first length met for each key
  VolumeWalk searches;
  std::set<uint32_t> entered;
  uint64_t work = 0, budget = 0;  // entries searched and searches made
  uint64_t fileBytes = 0;         // read from files, all told
};

inline bool SameEntries(const std::vector<DosEntry>& a, const std::vector<DosEntry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::strcmp(a[i].name, b[i].name) != 0 || a[i].attribute != b[i].attribute ||
        a[i].date != b[i].date || a[i].time != b[i].time || a[i].size != b[i].size ||
        a[i].start != b[i].start)
      return false;
  return true;
}

// The image drives' listing of a directory: read once, its names padded.
inline const std::vector<DosEntry>& ListFor(void* context, VolumeDirectory directory) {
  ImageWalk& walk = *static_cast<ImageWalk*>(context);
  directory.length = walk.lengths.emplace(directory.key, directory.length).first->second;
  auto [at, made] = walk.listings.try_emplace(directory.key);
  if (!made) return at->second;
  std::vector<DosEntry> again;
  ListVolumeDirectory(*walk.volume, directory, &at->second);
  ListVolumeDirectory(*walk.volume, directory, &again);
  Require(SameEntries(at->second, again), "a directory lists the same entries every time");
  Require(at->second.size() <= kFatDirectoryLimit + 1, "a listing is bounded");
  for (DosEntry& e : at->second) {
    Require(std::memchr(e.name, '\0', sizeof e.name) != nullptr, "names are terminated");
    Require((e.attribute & 0x3F) != 0x0F || walk.volume->format != VolumeFormat::kFat,
            "long-name slots are never entries");
    DosPaddedName(e.name, e.padded);
  }
  return at->second;
}

// Find First and Find Next as the image drives answer them: the entries a
// search of path ("\DIR\*.*") returns, or false when it is refused.
inline bool Search(ImageWalk* walk, const std::string& path, uint8_t mask,
                   std::vector<FindRecord>* found, uint32_t* key) {
  VolumePath where;
  if (ResolveVolumePath(*walk->volume, path.c_str(), ListFor, walk, &where) != 0) return false;
  FindRecord record{};
  record.searchMask = mask;
  DosSearchPattern(where.last, record.searchPattern);
  if (!MaySearch(&walk->searches, where.directory.key, mask, record.searchPattern)) return false;
  *key = where.directory.key;
  const std::vector<DosEntry>& entries = ListFor(walk, where.directory);
  found->clear();
  while (DosSearchNext(entries, &record)) found->push_back(record);
  walk->work += 1 + found->size();
  Require(walk->work <= walk->budget, "the walk's work is in proportion to the image's size");
  return true;
}

// The most bytes a file can give: its chain's distinct clusters (counted
// here with a set), never more than the image holds.
inline uint64_t Readable(const ImageWalk& walk, const DosEntry& file) {
  if (walk.volume->format != VolumeFormat::kFat) return walk.imageSize;
  const FatVolume& fat = walk.volume->fat;
  std::set<uint32_t> chain;
  for (uint32_t c = file.start; c >= 2 && c - 2 < fat.clusterCount && chain.insert(c).second;
       c = NextCluster(fat, c)) {
  }
  return std::min<uint64_t>(chain.size() * uint64_t{fat.clusterBytes}, walk.imageSize);
}

// Opens the file by its DOS path, as the image drives do, and reads it.
// A name that holds a separator or a wildcard names no file to open.
inline void ReadFile(ImageWalk* walk, const std::string& directory, const char* name) {
  if (std::strpbrk(name, "\\/*?")) return;
  VolumePath where;
  std::string path = directory + name;
  if (ResolveVolumePath(*walk->volume, path.c_str(), ListFor, walk, &where) != 0) return;
  const DosEntry* file = nullptr;
  for (const DosEntry& e : ListFor(walk, where.directory))
    if (!(e.attribute & kAttrLabel) && SameDosName(where.last, e.name)) {
      file = &e;
      break;
    }
  Require(file != nullptr, "a file a search found opens by its name");
  if (file->attribute & kAttrDirectory) return;
  uint64_t readable = Readable(*walk, *file), total = 0;
  VolumeCursor cursor;
  uint8_t piece[8192];
  // Enough to show a chain read round its loop; the rest is the same code.
  while (total <= readable && walk->fileBytes < (uint64_t{64} << 20)) {
    size_t got = ReadVolumeFile(*walk->volume, *file, &cursor, total, piece, sizeof piece);
    Require(got <= sizeof piece, "a read fits its buffer");
    if (got == 0) break;
    total += got;
    walk->fileBytes += got;
    Require(total <= file->size, "a file never reads past its size");
    Require(total <= readable, "a chain is read once round at most, never past the image");
  }
}

inline bool IsDotName(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// The walk of one directory, path ending in a backslash: its files, then
// its subdirectories, each by its name.
inline void WalkDirectory(ImageWalk* walk, const std::string& path) {
  std::vector<FindRecord> files, directories;
  uint32_t key = 0;
  if (!Search(walk, path + "*.*", 0xFF, &files, &key)) return;
  Require(walk->entered.insert(key).second, "each directory is entered once per walk");
  for (const FindRecord& f : files)
    if (!(f.attribute & (kAttrDirectory | kAttrLabel))) ReadFile(walk, path, f.name);
  if (!Search(walk, path + "*.*", kAttrDirectory, &directories, &key)) return;
  for (const FindRecord& d : directories) {
    if (!(d.attribute & kAttrDirectory) || IsDotName(d.name)) continue;
    // The walk's path buffer holds the path, a backslash and "*.*".
    if (path.size() + std::strlen(d.name) + 1 + 3 >= kPathCapacity) continue;
    WalkDirectory(walk, path + d.name + "\\");
  }
}

inline void CheckVolume(const ImageVolume& volume, uint64_t imageSize) {
  DiskFreeSpace space = VolumeFreeSpace(volume);
  if (volume.format == VolumeFormat::kUnreadable) {
    Require(space.sectorsPerCluster == kInvalidDrive, "an unreadable volume is an invalid drive");
    return;
  }
  Require(space.freeClusters <= space.totalClusters, "free space within the capacity");
  if (volume.format == VolumeFormat::kIso)
    Require(space.freeClusters == 0 && space.sectorsPerCluster == 4, "a CD has no free space");
  if (volume.format == VolumeFormat::kFat) {
    Require(space.totalClusters == volume.fat.clusterCount, "capacity is the cluster count");
    Require(ChainLength(volume.fat, volume.fat.rootCluster) <= volume.fat.clusterCount,
            "chains are bounded by the cluster count");
  }
  ImageWalk walk;
  walk.volume = &volume;
  walk.imageSize = imageSize;
  // Each 32 bytes hold one entry at most, searched twice, in a search of its
  // own directory: twice that, and some for a root beyond a small image.
  walk.budget = 1024 + imageSize / 4;
  WalkDirectory(&walk, "\\");
}

inline void FuzzImage(const uint8_t* data, size_t size) {
  DiskImage image;
  UseImageMemory(data, size, image.source.get());
  ProbeDiskImage(&image);
  Require(image.kind != ImageKind::kNone || image.volumes.empty(), "no volumes in a non-image");
  Require(image.volumes.size() <= 4 + 24, "at most the primaries and one chain of logicals");
  for (const ImageVolume& volume : image.volumes) CheckVolume(volume, size);
}
