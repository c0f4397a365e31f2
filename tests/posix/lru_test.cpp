#include "generic/lru.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

struct Entry {
  bool idle;
  uint64_t lastUse;
};

TEST(LeastRecentlyUsed, ChoosesTheLeastRecentIdleEntryElseTheLeastRecentOfAll) {
  struct Case {
    std::vector<Entry> entries;
    long expected;  // index, -1: none
  };
  const Case cases[] = {
      {{}, -1},
      {{{true, 5}}, 0},
      {{{true, 5}, {true, 3}, {true, 9}}, 1},
      {{{true, 0}, {true, 0}}, 0},                          // never used: the first
      {{{false, 1}, {true, 7}, {true, 4}, {false, 2}}, 2},  // an idle one beats an older busy one
      {{{false, 8}, {false, 6}, {false, 7}}, 1},            // none idle: the oldest of all
      {{{true, 3}, {true, 3}}, 0},
  };
  for (const Case& c : cases) {
    std::vector<Entry> entries = c.entries;
    Entry* chosen = LeastRecentlyUsed(entries, [](const Entry& e) { return e.idle; });
    long index = chosen ? chosen - entries.data() : -1;
    EXPECT_EQ(index, c.expected) << "of " << entries.size() << " entries";
  }
}

// The idle test may be costly: it is not asked of entries used after the
// best idle one found so far.
TEST(LeastRecentlyUsed, AsksWhetherIdleOnlyOfEntriesThatCouldBeChosen) {
  std::vector<Entry> entries = {{true, 2}, {true, 5}, {true, 1}, {true, 9}};
  std::vector<uint64_t> asked;
  LeastRecentlyUsed(entries, [&](const Entry& e) {
    asked.push_back(e.lastUse);
    return e.idle;
  });
  EXPECT_EQ(asked, (std::vector<uint64_t>{2, 1}));
}

TEST(LeastRecentlyUsed, WithoutTheIdleTestTheClockDecides) {
  std::array<Entry, 3> entries{};
  UseClock clock;
  for (Entry& e : entries) e.lastUse = clock.Tick();
  entries[0].lastUse = clock.Tick();  // used again: the second is now the oldest
  EXPECT_EQ(LeastRecentlyUsed(entries), &entries[1]);
  EXPECT_EQ(entries[0].lastUse, 4u);
}

}  // namespace
