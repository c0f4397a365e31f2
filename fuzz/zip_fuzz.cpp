// Fuzzes the ZIP local-header walk and, for streamed members, the central
// directory and data descriptor reads.
#include <cstring>

#include "fuzz_archive.h"

namespace {

// Every member counted stands on a local-header signature of its own: the
// walk only goes forward, and never reads a member twice.
int32_t LocalSignatures(const uint8_t* data, size_t size) {
  int32_t count = 0;
  for (size_t at = 0; at + 4 <= size; ++at)
    if (std::memcmp(data + at, "PK\x03\x04", 4) == 0) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzArchive(data, size, "ZIP");
  int32_t members = runTotals.archiveCom + runTotals.archiveExe + runTotals.archiveBat +
                    runTotals.archivePif + runTotals.archiveAcc + runTotals.archiveApp +
                    runTotals.archiveOthers;
  Require(members <= LocalSignatures(data, size), "each member on a header of its own");
  return 0;
}
