#include "generic/lru.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

struct Entry {
  unsigned tier;
  uint64_t lastUse;
};

TEST(LeastRecentlyUsed, ChoosesTheLeastRecentOfTheLowestTierAndTheFirstOfEquals) {
  struct Case {
    std::vector<Entry> entries;
    long expected;  // index, -1: none
  };
  const Case cases[] = {
      {{}, -1},
      {{{0, 5}}, 0},
      {{{0, 5}, {0, 3}, {0, 9}}, 1},
      {{{0, 0}, {0, 0}}, 0},                  // never used: the first
      {{{1, 1}, {0, 7}, {0, 4}, {2, 0}}, 2},  // a lower tier beats an older use
      {{{2, 1}, {1, 8}, {1, 6}}, 2},
      {{{1, 3}, {1, 3}}, 0},
  };
  for (const Case& c : cases) {
    std::vector<Entry> entries = c.entries;
    Entry* chosen = LeastRecentlyUsed(entries, [](const Entry& e) { return e.tier; });
    long index = chosen ? chosen - entries.data() : -1;
    EXPECT_EQ(index, c.expected) << "of " << entries.size() << " entries";
  }
}

TEST(LeastRecentlyUsed, WithoutTiersTheClockDecides) {
  std::array<Entry, 3> entries{};
  UseClock clock;
  for (Entry& e : entries) e.lastUse = clock.Tick();
  entries[0].lastUse = clock.Tick();  // used again: the second is now the oldest
  EXPECT_EQ(LeastRecentlyUsed(entries), &entries[1]);
  EXPECT_EQ(entries[0].lastUse, 4u);
}

}  // namespace
