// One directory entry of an image volume as DOS returns it to Find First /
// Find Next, with where its contents start. Made by the FAT and ISO 9660
// readers, used by the image drives.
#pragma once
#include <cstdint>

struct DosEntry {
  char name[13];      // NAME.EXT as stored (blanks trimmed), terminated
  char padded[11];    // the name as DOS compares it, set by the drive's listing
  uint8_t attribute;  // as stored (FAT) or made from the ISO flags
  uint16_t time;      // DosTime
  uint16_t date;      // DosDate
  uint32_t size;
  uint32_t start;  // first cluster (FAT; 0 = the root) or first block (ISO)
};
