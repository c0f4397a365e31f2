// The numbers of the programs already stored, by each program's whole key
// (every column that tells two files apart). Ten million rows look it up
// once each, so it is laid out flat: an open-addressed table of hashes, each
// pointing at one record that holds the numbers and the key together, so a
// look-up touches two places in memory. Holds at most a bounded number of
// programs and starts afresh when full. Used by the inventory store.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "estate/load/inventory_row.h"

namespace estate {

// The columns that tell two programs apart, in the order statements bind them.
extern const std::array<Column, 13> kProgramColumns;

// The program's key: each of those columns with its length before it, the
// hashes (checked hex) as bytes. Appended to key.
void ProgramKey(const InventoryRow& row, std::string& key);
uint64_t KeyHash(std::string_view key);

struct ProgramIds {
  long long program = -1;
  long long item = -1;
};

class ProgramCache {
 public:
  explicit ProgramCache(size_t maxPrograms);
  // hash is KeyHash(key).
  std::optional<ProgramIds> Find(std::string_view key, uint64_t hash) const;
  void Add(std::string_view key, uint64_t hash, ProgramIds ids);
  // Starts fetching the slot of a hash, or (once the slot is near) its record.
  void Prefetch(uint64_t hash, bool record) const;
  // Whether it holds every program stored: set by its owner for a table
  // that was empty, lost when the cache starts afresh.
  bool complete() const { return complete_; }
  void set_complete(bool complete) { complete_ = complete; }

 private:
  struct Slot {
    uint32_t tag = 0;          // the hash's high half; the low half placed it
    uint32_t record = kEmpty;  // offset in records_, in words
  };
  static constexpr uint32_t kEmpty = UINT32_MAX;
  void Clear();

  size_t maxPrograms_;
  bool complete_ = false;
  size_t programs_ = 0;
  std::vector<Slot> slots_;
  // Each record: the two numbers, the key's length and the key, padded to 8.
  std::vector<uint64_t> records_;
};

}  // namespace estate
