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

namespace estate {

struct ProgramIds {
  long long program = -1;
  long long item = -1;
};

class ProgramCache {
 public:
  explicit ProgramCache(size_t maxPrograms);
  std::optional<ProgramIds> Find(std::string_view key) const;
  void Add(std::string_view key, ProgramIds ids);
  // Whether it holds every program stored: set by its owner for a table
  // that was empty, lost when the cache starts afresh.
  bool complete() const { return complete_; }
  void set_complete(bool complete) { complete_ = complete; }

 private:
  struct Slot {
    uint64_t hash = 0;
    uint32_t record = kEmpty;  // offset in records_ / 8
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
