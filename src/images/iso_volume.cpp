// ISO 9660 volume descriptor and directory records.
#include "images/iso_volume.h"

#include <algorithm>
#include <cstring>

#include "generic/little_endian.h"

namespace {

constexpr uint64_t kSectorBytes = 2048;  // records never cross one of these
constexpr uint32_t kFirstDescriptor = 16;
constexpr uint32_t kDescriptorLimit = 64;  // descriptors looked at before giving up

enum : uint8_t { kIsoExists = 0x01, kIsoDirectory = 0x02, kIsoAssociated = 0x04, kIsoMore = 0x80 };

uint16_t DateWord(int year, int month, int day) {
  return static_cast<uint16_t>((year - 1980) << 9 | (month & 0x0F) << 5 | (day & 0x1F));
}

// A recorded date and time as DOS words, 1980 to 2107 (the years DOS holds).
void StampOf(int year, int month, int day, int hour, int minute, int second, uint16_t* date,
             uint16_t* time) {
  if (year < 1980) {
    *date = DateWord(1980, 1, 1);
    *time = 0;
    return;
  }
  if (year > 2107) {
    *date = DateWord(2107, 12, 31);
    *time = 23 << 11 | 59 << 5 | 29;
    return;
  }
  *date = DateWord(year, month, day);
  *time = static_cast<uint16_t>((hour & 0x1F) << 11 | (minute & 0x3F) << 5 | (second / 2 & 0x1F));
}

int Digits(const uint8_t* p, int n) {
  int value = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return -1;
    value = value * 10 + (p[i] - '0');
  }
  return value;
}

// The volume identifier, blanks trimmed and cut to 11, as "NAME8.EXT".
void LabelOf(const uint8_t* identifier, char out[13]) {
  char text[12];
  int length = 0;
  for (int i = 0; i < 11; ++i) {
    uint8_t c = identifier[i];
    text[length++] = c < 0x20 || c == 0x7F ? '_' : static_cast<char>(c);
  }
  while (length > 0 && text[length - 1] == ' ') --length;
  int at = 0;
  for (int i = 0; i < length && i < 8; ++i) out[at++] = text[i];
  if (length > 8) {
    out[at++] = '.';
    for (int i = 8; i < length; ++i) out[at++] = text[i];
  }
  out[at] = '\0';
}

// A file identifier in DOS form: the version (";1") and a trailing dot
// dropped, then at most 8 characters before the first dot and 3 after it.
void NameOf(const uint8_t* identifier, size_t length, char out[13]) {
  size_t end = 0;
  while (end < length && identifier[end] != ';' && identifier[end] != 0) ++end;
  while (end > 0 && identifier[end - 1] == '.') --end;
  size_t dot = 0;
  while (dot < end && identifier[dot] != '.') ++dot;
  size_t at = 0;
  for (size_t i = 0; i < dot && i < 8; ++i) out[at++] = static_cast<char>(identifier[i]);
  if (dot < end) {
    out[at++] = '.';
    for (size_t i = dot + 1; i < end && i < dot + 4; ++i)
      out[at++] = static_cast<char>(identifier[i]);
  }
  out[at] = '\0';
}

// One directory record as a DOS entry; false for the records DOS did not show.
bool EntryOf(const uint8_t* r, bool root, DosEntry* entry) {
  uint8_t nameLength = r[32], flags = r[25];
  if (flags & kIsoAssociated) return false;
  bool self = nameLength == 1 && (r[33] == 0 || r[33] == 1);
  if (self && root) return false;
  if (self)
    std::strcpy(entry->name, r[33] == 0 ? "." : "..");
  else
    NameOf(r + 33, nameLength, entry->name);
  entry->attribute = static_cast<uint8_t>((flags & kIsoDirectory ? kAttrDirectory : kAttrReadOnly) |
                                          (flags & kIsoExists ? kAttrHidden : 0));
  StampOf(r[18] + 1900, r[19], r[20], r[21], r[22], r[23], &entry->date, &entry->time);
  entry->start = Le32(r + 2);
  entry->size = Le32(r + 10);
  return true;
}

uint64_t VolumeBytes(const IsoVolume& volume) {
  return uint64_t{volume.volumeBlocks} * volume.blockSize;
}

}  // namespace

bool MountIsoVolume(ImageSource* source, IsoVolume* volume) {
  uint8_t d[2048];
  for (uint32_t n = kFirstDescriptor; n < kFirstDescriptor + kDescriptorLimit; ++n) {
    if (!ReadImageExact(source, n * kSectorBytes, d, sizeof d)) return false;
    if (std::memcmp(d + 1, "CD001", 5) != 0 || d[0] == 255) return false;
    if (d[0] != 1) continue;
    *volume = IsoVolume{};
    volume->source = source;
    volume->blockSize = Le16(d + 128);
    volume->volumeBlocks = Le32(d + 80);
    volume->rootExtent = Le32(d + 156 + 2);
    volume->rootLength = Le32(d + 156 + 10);
    if (volume->blockSize != 512 && volume->blockSize != 1024 && volume->blockSize != 2048)
      return false;
    LabelOf(d + 40, volume->label);
    const uint8_t* created = d + 813;  // "YYYYMMDDHHMMSScc" and the GMT offset
    StampOf(Digits(created, 4), Digits(created + 4, 2), Digits(created + 6, 2),
            Digits(created + 8, 2), Digits(created + 10, 2), Digits(created + 12, 2),
            &volume->labelDate, &volume->labelTime);
    return true;
  }
  return false;
}

void ListIsoDirectory(const IsoVolume& volume, uint32_t extent, uint32_t recorded,
                      std::vector<DosEntry>* entries) {
  entries->clear();
  bool root = extent == volume.rootExtent;
  if (root && volume.label[0]) {
    DosEntry label{};
    std::memcpy(label.name, volume.label, sizeof label.name);
    label.attribute = kAttrLabel;
    label.date = volume.labelDate;
    label.time = volume.labelTime;
    entries->push_back(label);
  }
  uint64_t start = uint64_t{extent} * volume.blockSize;
  uint8_t sector[kSectorBytes];
  // The directory's own record, first in it, gives its length too: the
  // shorter is read.
  if (recorded == 0 || start >= VolumeBytes(volume) ||
      !ReadImageExact(volume.source, start, sector, 34) || sector[0] < 34)
    return;
  uint64_t length = std::min<uint64_t>(
      {recorded, Le32(sector + 10), kIsoDirectoryBytes, VolumeBytes(volume) - start});
  char continued[13] = {};  // a file whose extents go on in the next record
  for (uint64_t done = 0; done < length && entries->size() < kIsoDirectoryLimit;
       done += kSectorBytes) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(kSectorBytes, length - done));
    size_t got = ReadImage(volume.source, start + done, sector, want);
    for (size_t at = 0; at + 34 <= got && entries->size() < kIsoDirectoryLimit;) {
      const uint8_t* r = sector + at;
      // A zero length pads the rest of a sector; a record that does not fit
      // its own fields is damage, and the sector is left there.
      if (r[0] < 34 || at + r[0] > got || 33u + r[32] > r[0]) break;
      DosEntry entry{};
      if (EntryOf(r, root, &entry) && !(continued[0] && std::strcmp(entry.name, continued) == 0))
        entries->push_back(entry);
      if (r[25] & kIsoMore)
        std::memcpy(continued, entry.name, sizeof continued);
      else
        continued[0] = '\0';
      at += r[0];
    }
    if (got < want) return;
  }
}

DiskFreeSpace IsoFreeSpace(const IsoVolume& volume) {
  uint64_t clusters = VolumeBytes(volume) / 2048;
  return {4, 0, 512, static_cast<uint32_t>(clusters)};
}

size_t ReadIsoFile(const IsoVolume& volume, const DosEntry& file, uint64_t offset, void* out,
                   size_t n) {
  if (offset >= file.size) return 0;
  n = static_cast<size_t>(std::min<uint64_t>(n, file.size - offset));
  uint64_t start = uint64_t{file.start} * volume.blockSize + offset;
  return ReadImage(volume.source, start, out, n);
}
