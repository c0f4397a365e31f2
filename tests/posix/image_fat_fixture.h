// The FAT reader tests' fixture: an image opened as one FAT volume, its
// directories listed, its files read whole, FAT12 entries patched.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "generic/little_endian.h"
#include "image_fixture.h"
#include "images/fat_volume.h"

class FatImage : public ImageFixture {
 protected:
  // Opens the image and expects one FAT volume.
  void Open(const std::string& name, ImageKind kind = ImageKind::kDiskette) {
    ASSERT_EQ(OpenDiskImage(Path(name), &image), 0);
    ASSERT_EQ(image.kind, kind) << ImageKindName(image.kind);
    ASSERT_EQ(image.volumes.size(), 1u);
    ASSERT_EQ(image.volumes[0].format, VolumeFormat::kFat);
  }
  const FatVolume& Volume() const { return image.volumes[0].fat; }
  std::vector<DosEntry> List(uint32_t start = 0) const {
    std::vector<DosEntry> entries;
    ListFatDirectory(Volume(), start, &entries);
    return entries;
  }
  // The listing in mdir's form, without the label and deleted entries mdir hides.
  std::vector<std::string> Lines(uint32_t start = 0) const {
    std::vector<std::string> lines;
    for (const DosEntry& e : List(start))
      if (!(e.attribute & 0x08)) lines.push_back(MdirLine(e));
    return lines;
  }
  const DosEntry* Named(const std::vector<DosEntry>& entries, const char* name) const {
    for (const DosEntry& e : entries)
      if (std::strcmp(e.name, name) == 0) return &e;
    return nullptr;
  }
  // The file's bytes, read in pieces (at most 1 MB kept: damaged entries
  // can claim 4 GB).
  std::string ReadAll(const DosEntry& e) const {
    std::string bytes;
    FatCursor cursor;
    char piece[65536];
    for (uint64_t at = 0;;) {
      size_t got = ReadFatFile(Volume(), e, &cursor, at, piece, sizeof piece);
      if (got == 0) break;
      if (bytes.size() < (1 << 20)) bytes.append(piece, got);
      at += got;
    }
    return bytes;
  }
  // Writes one FAT12 entry of the first FAT of fd.img.
  void SetFat12(uint32_t cluster, uint32_t value) {
    uint64_t at = Volume().fatOffset + cluster + cluster / 2;
    uint8_t pair[2];
    ASSERT_TRUE(ReadImageExact(Volume().source, at, pair, 2));
    uint16_t word = Le16(pair);
    word = cluster & 1 ? static_cast<uint16_t>((word & 0x000F) | value << 4)
                       : static_cast<uint16_t>((word & 0xF000) | value);
    Patch("fd.img", at, std::string{static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)});
  }
  // Patches the BPB's total sectors of a volume mkfs.fat made so that it
  // has this many clusters (fsck.fat gives where its data starts); on FAT32
  // the backup boot sector too, and FSInfo's free count made unknown.
  void SetClusterCount(const std::string& name, uint32_t clusters, bool fat32) {
    // "Data area starts at byte 34304 (sector 67)"
    std::string area = Output("fsck.fat -n -v " + name + " | grep 'Data area'");
    uint32_t total = std::stoul(area.substr(area.find("(sector ") + 8)) + clusters;
    std::string field(reinterpret_cast<const char*>(&total), fat32 ? 4 : 2);
    if (!fat32) return Patch(name, 0x13, field);
    Patch(name, 0x20, field);
    Patch(name, 6 * 512 + 0x20, field);
    Patch(name, 512 + 0x1E8, std::string(4, '\xFF'));
  }
  DiskImage image;
};
