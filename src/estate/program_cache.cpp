/*
 * Finds programs by linear probing over slots_, while their numbers and keys are appended to
 * records_. Find and Add follow the same probe path, and entries go only all together, so an empty
 * slot proves a key absent. Add does not check for an existing key: a duplicate takes a second
 * slot and Find keeps returning the earlier one.
 */
#include "estate/program_cache.h"

#include <cstring>
#include <functional>

namespace estate {

namespace {

constexpr size_t kHeaderWords = 3;  // program, item, key length

size_t SlotsFor(size_t programs) {
  // A power of two lets a mask replace the modulo, and at least half the slots stay empty, so
  // probing ends: 1000 programs get 2048 slots.
  size_t slots = 1024;
  while (slots < programs * 2) slots *= 2;
  return slots;
}

}  // namespace

ProgramCache::ProgramCache(size_t maxPrograms)
    : maxPrograms_(maxPrograms), slots_(SlotsFor(maxPrograms)) {}

void ProgramCache::Clear() {
  std::fill(slots_.begin(), slots_.end(), Slot{});
  records_.clear();
  programs_ = 0;
  complete_ = false;
}

std::optional<ProgramIds> ProgramCache::Find(std::string_view key) const {
  uint64_t hash = std::hash<std::string_view>{}(key);
  size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.record == kEmpty) return {};
    if (slot.hash != hash) continue;
    const uint64_t* record = records_.data() + slot.record;
    if (record[2] == key.size() && std::memcmp(record + kHeaderWords, key.data(), key.size()) == 0)
      return ProgramIds{static_cast<long long>(record[0]), static_cast<long long>(record[1])};
  }
}

void ProgramCache::Add(std::string_view key, ProgramIds ids) {
  // Clearing comes before the offset is taken, which must stay below kEmpty to fit 32 bits.
  if (programs_ >= maxPrograms_ || records_.size() + kHeaderWords + key.size() / 8 + 1 >= kEmpty)
    Clear();
  uint64_t hash = std::hash<std::string_view>{}(key);
  size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (slots_[i].record != kEmpty) i = (i + 1) & mask;
  slots_[i] = {hash, static_cast<uint32_t>(records_.size())};
  records_.push_back(static_cast<uint64_t>(ids.program));
  records_.push_back(static_cast<uint64_t>(ids.item));
  records_.push_back(key.size());
  size_t at = records_.size();
  // Rounded up to whole words: a 10-byte key takes 2, making a record of 5.
  records_.resize(at + (key.size() + 7) / 8);
  std::memcpy(records_.data() + at, key.data(), key.size());
  ++programs_;
}

}  // namespace estate
