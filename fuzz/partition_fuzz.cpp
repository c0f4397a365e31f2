// Fuzzes the partition-table reader and kind detection on whole disks.
#include "fuzz_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzImage(data, size);
  return 0;
}
