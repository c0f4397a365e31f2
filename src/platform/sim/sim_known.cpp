// The simulated PC's known-software source: the table a test fills.
#include <cstring>

#include "identify/known_text.h"
#include "platform/known_backend.h"
#include "platform/known_software.h"
#include "platform/sim/sim.h"

using sim::pc;

namespace {

// The test's entries, failing while the test says the source cannot be read.
class SimTable : public KnownTable {
 public:
  SimTable() : KnownTable("simulated table") {}
  // The test's failure is looked at on each lookup, so setting or clearing pc.knownLookupError
  // takes effect on a table already open.
  LookUpResult FindBySha1(std::string_view sha1, KnownAnswer* answer) override {
    if (Failing()) return LookUpResult::kFailed;
    return KnownTable::FindBySha1(sha1, answer);
  }
  LookUpResult FindByCrcSizeName(std::string_view crc32, uint64_t size, std::string_view dosName,
                                 std::string_view md5, bool withoutSha1Only,
                                 KnownAnswer* answer) override {
    if (Failing()) return LookUpResult::kFailed;
    return KnownTable::FindByCrcSizeName(crc32, size, dosName, md5, withoutSha1Only, answer);
  }

 private:
  bool Failing() {
    // Copying also clears an earlier error once the test's text is empty.
    error_ = pc.knownLookupError;
    return !error_.empty();
  }
};

}  // namespace

KnownOpen OpenKnownSoftware(const char* source, const char* indexDirectory, char* message,
                            size_t size) {
  // The previous source is closed first, so a refused open leaves none in use.
  CloseKnownSoftware();
  sim::GiveLinkedSqlite();
  // Both arguments are recorded before the refusal check, so a test can see them for refused opens
  // too.
  pc.knownOpened = source;
  pc.knownIndexDirectory = indexDirectory ? indexDirectory : "";
  if (!pc.knownRefusal.empty()) {
    CopyCut(message, size, pc.knownRefusal);
    return pc.knownRefusalUnreadable ? KnownOpen::kUnreadable : KnownOpen::kNotUsable;
  }
  auto table = std::make_unique<SimTable>();
  // The table is filled once, here; entries added to pc.knownEntries later need another open.
  for (const KnownEntry& entry : pc.knownEntries) table->Add(entry);
  KnownSoftwareUse(std::move(table));
  // Success leaves an empty message, not the caller's uninitialised buffer.
  CopyCut(message, size, "");
  return KnownOpen::kOpened;
}
