// The programs' cache: every key added is found with its numbers, keys
// that differ anywhere are told apart, and a full cache starts afresh and
// says it no longer holds every program.
#include "estate/load/program_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ProgramCache, FindsEveryKeyAddedAndNoOther) {
  estate::ProgramCache cache(1 << 20);
  std::vector<std::string> keys;
  for (int i = 0; i < 100000; ++i)
    keys.push_back("PROGRAM" + std::to_string(i) + std::string(i % 50, 'x'));
  for (size_t i = 0; i < keys.size(); ++i)
    cache.Add(keys[i], estate::KeyHash(keys[i]),
              {static_cast<long long>(i), static_cast<long long>(i) * 7});
  for (size_t i = 0; i < keys.size(); ++i) {
    std::optional<estate::ProgramIds> found = cache.Find(keys[i], estate::KeyHash(keys[i]));
    ASSERT_TRUE(found) << keys[i];
    EXPECT_EQ(found->program, static_cast<long long>(i));
    EXPECT_EQ(found->item, static_cast<long long>(i) * 7);
  }
  // A key one byte longer or shorter, or one byte changed, is another program.
  for (std::string other :
       {keys[5] + "x", keys[5].substr(0, keys[5].size() - 1), std::string("PROGRAM6") + "y"})
    EXPECT_FALSE(cache.Find(other, estate::KeyHash(other))) << other;
}

TEST(ProgramCache, StartsAfreshWhenFull) {
  estate::ProgramCache cache(3);
  cache.set_complete(true);
  for (std::string key : {"A", "B", "C"}) cache.Add(key, estate::KeyHash(key), {1, 1});
  EXPECT_TRUE(cache.complete());
  cache.Add("D", estate::KeyHash("D"), {4, 4});
  EXPECT_FALSE(cache.complete());
  EXPECT_FALSE(cache.Find("A", estate::KeyHash("A")));
  EXPECT_EQ(cache.Find("D", estate::KeyHash("D"))->program, 4);
}

// Keys made of the same texts in other columns differ: each field carries
// its length.
TEST(ProgramCache, KeysOfDifferentColumnsDiffer) {
  estate::InventoryRow a, b;
  a.text[estate::kName] = "AB";
  a.text[estate::kExtension] = "C";
  b.text[estate::kName] = "A";
  b.text[estate::kExtension] = "BC";
  std::string keyA, keyB;
  estate::ProgramKey(a, keyA);
  estate::ProgramKey(b, keyB);
  EXPECT_NE(keyA, keyB);
  // The hashes go in as bytes: 8 hex digits, 4 bytes.
  a.text[estate::kCrc32] = "0badf00d";
  std::string withCrc;
  estate::ProgramKey(a, withCrc);
  EXPECT_EQ(withCrc.size(), keyA.size() + 4);
  EXPECT_NE(withCrc.find("\x0b\xad\xf0\x0d"), std::string::npos);
}

}  // namespace
