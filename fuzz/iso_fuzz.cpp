// Fuzzes the ISO 9660 reader.
#include "fuzz_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ImageSource source;
  UseImageMemory(data, size, &source);
  ImageVolume volume;
  if (MountIsoVolume(&source, &volume.iso)) {
    // CheckVolume chooses its promises by format: for kIso, no free clusters and four sectors per
    // cluster.
    volume.format = VolumeFormat::kIso;
    CheckVolume(volume, size);
  }
  return 0;
}
