// Fuzzes the ARC member-header chain, which PAK archives share.
#include "fuzz_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzArchive(data, size, "ARC");
  return 0;
}
