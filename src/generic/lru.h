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

// The entry to give away: the least recently used of those that idle(entry)
// holds for, else the least recently used of all; the first of equals, null
// when there are no entries. idle may cost (a search through other state):
// it is asked only of entries used before the best idle one found so far.
template <typename Entries, typename Idle>
auto LeastRecentlyUsed(Entries& entries, Idle idle) -> decltype(&*std::begin(entries)) {
  decltype(&*std::begin(entries)) oldest = nullptr;
  decltype(&*std::begin(entries)) oldestIdle = nullptr;
  for (auto& entry : entries) {
    if (!oldest || entry.lastUse < oldest->lastUse) oldest = &entry;
    if ((!oldestIdle || entry.lastUse < oldestIdle->lastUse) && idle(entry)) oldestIdle = &entry;
  }
  return oldestIdle ? oldestIdle : oldest;
}

template <typename Entries>
auto LeastRecentlyUsed(Entries& entries) -> decltype(&*std::begin(entries)) {
  return LeastRecentlyUsed(entries, [](const auto&) { return false; });
}
