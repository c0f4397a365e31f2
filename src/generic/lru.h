// The bookkeeping of the small caches that give away the entry used least
// recently (the Linux layer's directory views, search slots and image
// listings): a clock that stamps each use, and the choice of the entry to
// give away. An entry is any record with a uint64_t lastUse, 0 while it was
// never used.
#pragma once
#include <cstdint>
#include <iterator>

class UseClock {
 public:
  // A stamp later than every one given before.
  uint64_t Tick() { return ++now_; }

 private:
  uint64_t now_ = 0;
};

// The entry to give away: the least recently used of those of the lowest
// tier (tier(entry), 0 first), the first of equals; null when there are no
// entries.
template <typename Entries, typename Tier>
auto LeastRecentlyUsed(Entries& entries, Tier tier) -> decltype(&*std::begin(entries)) {
  decltype(&*std::begin(entries)) choice = nullptr;
  unsigned choiceTier = 0;
  for (auto& entry : entries) {
    unsigned entryTier = tier(entry);
    if (!choice || entryTier < choiceTier ||
        (entryTier == choiceTier && entry.lastUse < choice->lastUse)) {
      choice = &entry;
      choiceTier = entryTier;
    }
  }
  return choice;
}

template <typename Entries>
auto LeastRecentlyUsed(Entries& entries) -> decltype(&*std::begin(entries)) {
  return LeastRecentlyUsed(entries, [](const auto&) { return 0u; });
}
