// Fuzzes the FAT reader: the input as a volume with no partition table.
#include "fuzz_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ImageSource source;
  UseImageMemory(data, size, &source);
  ImageVolume volume;
  if (MountFatVolume(&source, 0, &volume.fat)) {
    volume.format = VolumeFormat::kFat;
    CheckVolume(volume, size);
  }
  return 0;
}
