/*
 * Builds byte-string keys from rows and finds the program and item numbers stored under them. A
 * slot gives the offset of a record in records_, which is three header words followed by the key.
 * Find and Add start at the slot the hash's low bits choose and step forward, wrapping at the end,
 * so a search follows the path the insertion took. Entries go only all together, in Clear, so no
 * gap ever breaks such a path.
 */
#include "estate/load/program_cache.h"

#include <cstring>
#include <functional>

namespace estate {

namespace {

constexpr size_t kHeaderWords = 3;  // program, item, key length

// A power of two, so that masking a hash gives a slot, and at least twice the programs, so that an
// empty slot always ends a search. For 600 programs it gives 2048.
size_t SlotsFor(size_t programs) {
  size_t slots = 1024;
  while (slots < programs * 2) slots *= 2;
  return slots;
}

// The length in front keeps "AB","C" apart from "A","BC". For a hash it counts the packed bytes: 4
// for a crc32 of 8 digits.
void AppendKeyField(std::string& key, Column c, std::string_view text) {
  bool hash = c == kCrc32 || c == kMd5 || c == kSha1 || c == kSha256;
  uint32_t length = static_cast<uint32_t>(hash ? text.size() / 2 : text.size());
  key.append(reinterpret_cast<const char*>(&length), sizeof length);
  if (!hash) {
    key.append(text);
    return;
  }
  // Right for lower-case hex only, as IsHash lets through: "3f" gives 3 << 4 | 15, or 63.
  auto nibble = [](char h) { return h <= '9' ? h - '0' : h - 'a' + 10; };
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    key.push_back(static_cast<char>(nibble(text[i]) << 4 | nibble(text[i + 1])));
}

}  // namespace

const std::array<Column, 13> kProgramColumns = {kName,    kExtension, kSize, kDate,   kTime,
                                                kCrc32,   kMd5,       kSha1, kSha256, kProduct,
                                                kVersion, kMaker,     kMatch};

void ProgramKey(const InventoryRow& row, std::string& key) {
  for (Column c : kProgramColumns) AppendKeyField(key, c, row.text[c]);
}

uint64_t KeyHash(std::string_view key) { return std::hash<std::string_view>{}(key); }

ProgramCache::ProgramCache(size_t maxPrograms)
    : maxPrograms_(maxPrograms), slots_(SlotsFor(maxPrograms)) {}

void ProgramCache::Clear() {
  std::fill(slots_.begin(), slots_.end(), Slot{});
  records_.clear();
  programs_ = 0;
  // The dropped programs are still in the database, so a miss no longer proves a program new and
  // ProgramOf must query again.
  complete_ = false;
}

void ProgramCache::Prefetch(uint64_t hash, bool record) const {
  // Only the first slot of the path is considered. This is a hint and changes no result.
  const Slot& slot = slots_[hash & (slots_.size() - 1)];
  if (!record)
    __builtin_prefetch(&slot);
  else if (slot.record != kEmpty)
    __builtin_prefetch(records_.data() + slot.record);
}

std::optional<ProgramIds> ProgramCache::Find(std::string_view key, uint64_t hash) const {
  size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.record == kEmpty) return {};
    // The tag spares a visit to most wrong records; equal tags prove nothing, so the length and
    // the bytes are compared next.
    if (slot.tag != static_cast<uint32_t>(hash >> 32)) continue;
    const uint64_t* record = records_.data() + slot.record;
    if (record[2] == key.size() && std::memcmp(record + kHeaderWords, key.data(), key.size()) == 0)
      return ProgramIds{static_cast<long long>(record[0]), static_cast<long long>(record[1])};
  }
}

// Does not look for the key itself: call it only after Find has missed, as ProgramOf does.
void ProgramCache::Add(std::string_view key, uint64_t hash, ProgramIds ids) {
  // Offsets must stay below kEmpty, both to fit 32 bits and not to read as an empty slot.
  if (programs_ >= maxPrograms_ || records_.size() + kHeaderWords + key.size() / 8 + 1 >= kEmpty)
    Clear();
  size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (slots_[i].record != kEmpty) i = (i + 1) & mask;
  slots_[i] = {static_cast<uint32_t>(hash >> 32), static_cast<uint32_t>(records_.size())};
  records_.push_back(static_cast<uint64_t>(ids.program));
  records_.push_back(static_cast<uint64_t>(ids.item));
  records_.push_back(key.size());
  size_t at = records_.size();
  // Rounds up to whole words: a key of 13 bytes takes two, the spare bytes being zero.
  records_.resize(at + (key.size() + 7) / 8);
  std::memcpy(records_.data() + at, key.data(), key.size());
  ++programs_;
}

}  // namespace estate
