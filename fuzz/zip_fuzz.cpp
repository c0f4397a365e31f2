// Fuzzes the ZIP local-header walk.
#include "archive/archive_readers.h"
#include "fuzz_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzArchive(data, size, "ZIP", ListZipMembers);
  return 0;
}
