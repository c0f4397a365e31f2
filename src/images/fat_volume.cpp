// FAT geometry, chains, directories, free space and file reads.
#include "images/fat_volume.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "generic/little_endian.h"

namespace {

constexpr uint32_t kFat12Limit = 4085;      // fewer clusters: FAT12
constexpr uint32_t kFat16Limit = 65525;     // fewer clusters: FAT16, else FAT32
constexpr uint64_t kBpblessLimit = 368640;  // the largest diskette without a BPB

bool PowerOfTwo(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

// The layout that follows from the BPB fields; false when no data cluster fits.
bool Lay(FatVolume* v) {
  uint64_t rootSectors =
      (uint64_t{v->rootEntries} * 32 + v->bytesPerSector - 1) / v->bytesPerSector;
  uint64_t meta = v->reservedSectors + uint64_t{v->fatCount} * v->sectorsPerFat + rootSectors;
  if (meta >= v->totalSectors) return false;
  uint64_t clusters = (v->totalSectors - meta) / v->sectorsPerCluster;
  if (clusters == 0 || clusters > 0x0FFFFFF5) return false;
  v->clusterCount = static_cast<uint32_t>(clusters);
  v->fatBits = clusters < kFat12Limit ? 12 : clusters < kFat16Limit ? 16 : 32;
  v->clusterBytes = v->bytesPerSector * v->sectorsPerCluster;
  uint64_t fatBytes = uint64_t{v->sectorsPerFat} * v->bytesPerSector;
  v->fatEntries = static_cast<uint32_t>(std::min<uint64_t>(fatBytes * 8 / v->fatBits, UINT32_MAX));
  v->fatOffset = v->start + uint64_t{v->reservedSectors} * v->bytesPerSector;
  v->rootOffset = v->fatOffset + uint64_t{v->fatCount} * v->sectorsPerFat * v->bytesPerSector;
  v->dataOffset = v->rootOffset + rootSectors * v->bytesPerSector;
  if (v->fatBits != 32) v->rootCluster = 0;
  return true;
}

bool ReadBpb(ImageSource* source, uint64_t start, FatVolume* v) {
  uint8_t s[512];
  if (!ReadImageExact(source, start, s, sizeof s)) return false;
  *v = FatVolume{};
  v->source = source;
  v->start = start;
  v->bytesPerSector = Le16(s + 0x0B);
  v->sectorsPerCluster = s[0x0D];
  v->reservedSectors = Le16(s + 0x0E);
  v->fatCount = s[0x10];
  v->rootEntries = Le16(s + 0x11);
  v->totalSectors = Le16(s + 0x13) ? Le16(s + 0x13) : Le32(s + 0x20);
  v->media = s[0x15];
  v->sectorsPerFat = Le16(s + 0x16);
  if (v->sectorsPerFat == 0) {
    v->sectorsPerFat = Le32(s + 0x24);
    v->rootCluster = Le32(s + 0x2C);
  }
  v->hasBpb = true;
  bool plausible = (v->bytesPerSector == 512 || v->bytesPerSector == 1024 ||
                    v->bytesPerSector == 2048 || v->bytesPerSector == 4096) &&
                   PowerOfTwo(v->sectorsPerCluster) && v->reservedSectors >= 1 &&
                   v->fatCount >= 1 && v->fatCount <= 4 && v->media >= 0xF0 &&
                   v->sectorsPerFat != 0 && v->totalSectors != 0;
  return plausible && Lay(v);
}

struct BpblessGeometry {
  uint8_t media;
  uint32_t totalSectors, sectorsPerCluster, rootEntries, sectorsPerFat;
};
// DOS 1 and 2 diskettes, known by the media byte that opens their FAT.
constexpr BpblessGeometry kBpbless[] = {
    {0xFE, 320, 1, 64, 1},   // 160K: single-sided, 8 sectors a track
    {0xFC, 360, 1, 64, 2},   // 180K: single-sided, 9 sectors a track
    {0xFF, 640, 2, 112, 1},  // 320K: double-sided, 8 sectors a track
    {0xFD, 720, 2, 112, 2},  // 360K: double-sided, 9 sectors a track
};

bool ReadBpbless(ImageSource* source, FatVolume* v) {
  uint8_t fat[3];
  if (source->size > kBpblessLimit || !ReadImageExact(source, 512, fat, sizeof fat)) return false;
  if (fat[1] != 0xFF || fat[2] != 0xFF) return false;
  for (const BpblessGeometry& g : kBpbless) {
    if (g.media != fat[0]) continue;
    *v = FatVolume{};
    v->source = source;
    v->bytesPerSector = 512;
    v->sectorsPerCluster = g.sectorsPerCluster;
    v->reservedSectors = 1;
    v->fatCount = 2;
    v->rootEntries = g.rootEntries;
    v->totalSectors = g.totalSectors;
    v->sectorsPerFat = g.sectorsPerFat;
    v->media = g.media;
    return Lay(v);
  }
  return false;
}

bool InVolume(const FatVolume& v, uint32_t cluster) {
  return cluster >= 2 && cluster - 2 < v.clusterCount && cluster < v.fatEntries;
}

// Where a cluster's FAT entry starts in the table, and how many bytes hold
// it: FAT12 packs two entries in three bytes.
uint64_t EntryOffset(int fatBits, uint32_t cluster) { return uint64_t{cluster} * fatBits / 8; }
size_t EntryBytes(int fatBits) { return fatBits == 12 ? 2 : fatBits / 8; }

// A cluster's entry from the table's bytes at its EntryOffset; FAT32 keeps
// the top four bits of an entry for itself.
uint32_t DecodeEntry(const uint8_t* at, int fatBits, uint32_t cluster) {
  if (fatBits == 12) return (Le16(at) >> ((cluster & 1) * 4)) & 0xFFF;
  if (fatBits == 16) return Le16(at);
  return Le32(at) & 0x0FFFFFFF;
}

// The raw FAT entry of a cluster; 0 when it lies outside the FAT.
uint32_t FatEntry(const FatVolume& v, uint32_t cluster) {
  if (cluster >= v.fatEntries) return 0;
  uint8_t b[4] = {};
  if (!ReadImageExact(v.source, v.fatOffset + EntryOffset(v.fatBits, cluster), b,
                      EntryBytes(v.fatBits)))
    return 0;
  return DecodeEntry(b, v.fatBits, cluster);
}

void NameOf(const uint8_t* raw, char name[13]) {
  char base[9], ext[4];
  std::memcpy(base, raw, 8);
  std::memcpy(ext, raw + 8, 3);
  // 05h in the first byte stands for a name that begins with E5h.
  if (static_cast<uint8_t>(base[0]) == 0x05) base[0] = static_cast<char>(0xE5);
  int baseLength = 8, extLength = 3;
  while (baseLength > 0 && base[baseLength - 1] == ' ') --baseLength;
  while (extLength > 0 && ext[extLength - 1] == ' ') --extLength;
  std::memcpy(name, base, baseLength);
  int at = baseLength;
  if (extLength > 0) {
    name[at++] = '.';
    std::memcpy(name + at, ext, extLength);
    at += extLength;
  }
  name[at] = '\0';
}

// Adds the entries of one run of directory bytes; false at the 00h end mark.
bool AddEntries(const FatVolume& v, uint64_t offset, uint64_t length,
                std::vector<DosEntry>* entries, uint32_t* budget) {
  uint8_t piece[512];
  for (uint64_t done = 0; done < length; done += sizeof piece) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof piece, length - done));
    size_t got = ReadImage(v.source, offset + done, piece, want) / 32 * 32;
    for (size_t at = 0; at < got; at += 32) {
      const uint8_t* raw = piece + at;
      if (*budget == 0 || raw[0] == 0x00) return false;
      --*budget;
      uint8_t attribute = raw[11];
      if (raw[0] == 0xE5 || (attribute & 0x3F) == 0x0F) continue;
      DosEntry entry{};
      NameOf(raw, entry.name);
      entry.attribute = attribute;
      entry.time = Le16(raw + 22);
      entry.date = Le16(raw + 24);
      entry.start = Le16(raw + 26) | (v.fatBits == 32 ? uint32_t{Le16(raw + 20)} << 16 : 0);
      entry.size = Le32(raw + 28);
      if (v.fatBits == 32 && entry.start == v.rootCluster) entry.start = 0;
      entries->push_back(entry);
    }
    if (got < want) return false;  // the image ends here
  }
  return true;
}

uint64_t ClusterOffset(const FatVolume& v, uint32_t cluster) {
  return v.dataOffset + uint64_t{cluster - 2} * v.clusterBytes;
}

}  // namespace

bool MountFatVolume(ImageSource* source, uint64_t start, FatVolume* volume) {
  if (ReadBpb(source, start, volume)) return true;
  return start == 0 && ReadBpbless(source, volume);
}

uint32_t NextCluster(const FatVolume& volume, uint32_t cluster) {
  if (!InVolume(volume, cluster)) return 0;
  uint32_t next = FatEntry(volume, cluster);
  return InVolume(volume, next) ? next : 0;
}

uint32_t ChainLength(const FatVolume& volume, uint32_t start) {
  if (!InVolume(volume, start)) return 0;
  // Brent's cycle finding: constant memory however large the volume.
  // It meets a loop within three passes over the chain's clusters.
  uint64_t power = 1, loop = 1, steps = 1, limit = uint64_t{volume.clusterCount} * 4 + 4;
  uint32_t tortoise = start, hare = NextCluster(volume, start);
  while (hare != 0 && hare != tortoise) {
    if (steps >= limit) return volume.clusterCount;
    if (power == loop) {
      tortoise = hare;
      power *= 2;
      loop = 0;
    }
    hare = NextCluster(volume, hare);
    ++loop;
    ++steps;
  }
  if (hare == 0) return static_cast<uint32_t>(std::min<uint64_t>(steps, volume.clusterCount));
  // A loop of `loop` clusters: the chain's distinct clusters are those
  // before the loop plus the loop itself.
  uint32_t lead = 0;
  tortoise = hare = start;
  for (uint64_t i = 0; i < loop; ++i) hare = NextCluster(volume, hare);
  while (tortoise != hare) {
    tortoise = NextCluster(volume, tortoise);
    hare = NextCluster(volume, hare);
    ++lead;
  }
  return static_cast<uint32_t>(std::min<uint64_t>(lead + loop, volume.clusterCount));
}

namespace {

void ListEntries(const FatVolume& volume, uint32_t start, std::vector<DosEntry>* entries) {
  entries->clear();
  uint32_t budget = kFatDirectoryLimit;
  if (start == 0 && volume.fatBits != 32) {
    AddEntries(volume, volume.rootOffset, uint64_t{volume.rootEntries} * 32, entries, &budget);
    return;
  }
  uint32_t cluster = start == 0 ? volume.rootCluster : start;
  for (uint32_t n = ChainLength(volume, cluster); n > 0; --n) {
    if (!AddEntries(volume, ClusterOffset(volume, cluster), volume.clusterBytes, entries, &budget))
      return;
    cluster = NextCluster(volume, cluster);
  }
}

// The clusters of the subdirectories listed, which a walk reads next, each
// chain in turn (a chain of several clusters seldom lies in one run). The
// FAT reads this takes may fail: those failures are the listing's of the
// subdirectory, when it is listed, not this one's.
void ReadSubdirectoriesAhead(const FatVolume& volume, const std::vector<DosEntry>& entries) {
  constexpr uint32_t kChainAhead = 16;  // clusters of one subdirectory
  uint64_t offsets[256];
  size_t count = 0;
  uint64_t faults = volume.source->faults;
  std::string fault = volume.source->fault;
  for (const DosEntry& entry : entries) {
    if (!(entry.attribute & kAttrDirectory) || entry.name[0] == '.') continue;
    uint32_t cluster = entry.start;
    for (uint32_t n = 0; n < kChainAhead && count < std::size(offsets) && InVolume(volume, cluster);
         ++n) {
      offsets[count++] = ClusterOffset(volume, cluster);
      cluster = NextCluster(volume, cluster);
    }
  }
  volume.source->faults = faults;
  volume.source->fault = std::move(fault);
  if (count > 0) ReadImageAhead(volume.source, offsets, count);
}

}  // namespace

void ListFatDirectory(const FatVolume& volume, uint32_t start, std::vector<DosEntry>* entries) {
  ListEntries(volume, start, entries);
  ReadSubdirectoriesAhead(volume, *entries);
}

DiskFreeSpace FatFreeSpace(const FatVolume& volume) {
  // Clusters past the room the FAT has cannot be allocated, nor counted free.
  uint32_t last = std::min<uint64_t>(uint64_t{volume.clusterCount} + 2, volume.fatEntries);
  uint32_t free = 0;
  constexpr uint32_t kChunk = 16384;  // entries per read, even for FAT12's pairs
  static uint8_t bytes[kChunk * 4];
  for (uint32_t first = 0; first < last; first += kChunk) {
    uint32_t count = std::min(kChunk, last - first);
    uint64_t offset = EntryOffset(volume.fatBits, first);
    size_t want = (uint64_t{count} * volume.fatBits + 7) / 8;
    size_t got = ReadImage(volume.source, volume.fatOffset + offset, bytes, want);
    // first is even: an entry's place in the chunk is its place in the FAT.
    for (uint32_t i = first < 2 ? 2 - first : 0; i < count; ++i) {
      size_t at = EntryOffset(volume.fatBits, i);
      if (at + EntryBytes(volume.fatBits) > got) break;
      if (DecodeEntry(bytes + at, volume.fatBits, i) == 0) ++free;
    }
  }
  return {static_cast<uint16_t>(volume.sectorsPerCluster), free,
          static_cast<uint16_t>(volume.bytesPerSector), volume.clusterCount};
}

size_t ReadFatFile(const FatVolume& volume, const DosEntry& file, FatCursor* cursor,
                   uint64_t offset, void* out, size_t n) {
  if (offset >= file.size || !InVolume(volume, file.start)) return 0;
  n = static_cast<size_t>(std::min<uint64_t>(n, file.size - offset));
  if (!cursor->measured) *cursor = {0, 0, true, ChainLength(volume, file.start)};
  uint8_t* into = static_cast<uint8_t*>(out);
  size_t done = 0;
  while (done < n) {
    uint64_t at = offset + done;
    uint64_t index = at / volume.clusterBytes;
    if (index >= cursor->clusters) break;
    if (cursor->cluster == 0 || cursor->index > index) {
      cursor->index = 0;
      cursor->cluster = file.start;
    }
    while (cursor->index < index && cursor->cluster != 0) {
      cursor->cluster = NextCluster(volume, cursor->cluster);
      ++cursor->index;
    }
    if (cursor->cluster == 0) break;
    size_t within = static_cast<size_t>(at % volume.clusterBytes);
    size_t count = std::min<size_t>(volume.clusterBytes - within, n - done);
    size_t got = ReadImage(volume.source, ClusterOffset(volume, cursor->cluster) + within,
                           into + done, count);
    done += got;
    if (got < count) break;
  }
  return done;
}
