// The known-software services of the simulated PC: the test's table, a
// refused source and lookups that fail, as the program's logic meets them.
#include "platform/known_software.h"

#include "sim_fixture.h"

namespace {

// Every test gets the same table of three entries, which differ in the keys they can be matched
// by.
class KnownSoftwareSim : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    // The first entry holds a SHA-1, the second has only size, CRC and name to go by, and the
    // third has a product name longer than the result's field.
    sim::pc.knownEntries = {
        {"WP.EXE", 251904, "9ed262f2", "", std::string(40, 'a'), "WordPerfect", "5.1",
         "WordPerfect Corporation"},
        {"SETUP.EXE", 23528, "3f2b81b1", "", "", "WordPerfect", "5.1", ""},
        {"LONG.EXE", 5, "00000005", "", "", std::string(200, 'x') + "\xc3\xa9", "", ""},
    };
  }
  // Folds result and product into one string for comparison. On an unknown program the product and
  // match texts are still appended, so "unknown ||" also proves that both are empty after a miss.
  static std::string Line(KnownLookup result, const KnownProduct& product) {
    if (result == KnownLookup::kFailed) return std::string("failed: ") + KnownSoftwareError();
    if (result == KnownLookup::kUnknown)
      return std::string("unknown |") + product.product + "|" + KnownMatchText(product.match);
    return std::string(product.product) + " | " + product.version + " | " + product.maker + " | " +
           KnownMatchText(product.match);
  }
  std::string LookUp(const KnownFacts& facts) {
    KnownProduct product;
    KnownLookup result = LookUpKnownSoftware(facts, &product);
    return Line(result, product);
  }
  char message[160];
};

TEST_F(KnownSoftwareSim, LookupsFillTheProductOfTheTable) {
  ASSERT_EQ(OpenKnownSoftware("masters.csv", "audits", message, sizeof message),
            KnownOpen::kOpened);
  EXPECT_STREQ(message, "");
  EXPECT_EQ(sim::pc.knownOpened, "masters.csv");
  EXPECT_EQ(sim::pc.knownIndexDirectory, "audits");
  const std::string sha1(40, 'a');
  // Size, CRC and name agree here as well, yet the match is reported as sha1: the hash takes
  // precedence over the weaker key.
  EXPECT_EQ(LookUp({"WP.EXE", 251904, "9ed262f2", "", sha1.c_str()}),
            "WordPerfect | 5.1 | WordPerfect Corporation | sha1");
  // The CRC is given in upper case and the table holds it in lower case, so the comparison ignores
  // case. The empty maker leaves two blanks between the bars.
  EXPECT_EQ(LookUp({"SETUP.EXE", 23528, "3F2B81B1", "", ""}),
            "WordPerfect | 5.1 |  | crc32+size+name");
  // One byte more in size is enough to miss, though CRC and name both agree.
  EXPECT_EQ(LookUp({"SETUP.EXE", 23529, "3f2b81b1", "", ""}), "unknown ||");
  // Null hashes count as absent, and size and name alone do not make a match.
  EXPECT_EQ(LookUp({"SETUP.EXE", 23528, nullptr, nullptr, nullptr}), "unknown ||");
  // Cut to the field's size at a character's end: the é does not fit.
  KnownProduct product;
  ASSERT_EQ(LookUpKnownSoftware({"LONG.EXE", 5, "00000005", "", ""}, &product),
            KnownLookup::kFound);
  EXPECT_EQ(std::string(product.product), std::string(kKnownTextSize - 1, 'x'));
}

TEST_F(KnownSoftwareSim, ARefusedSourceLeavesNoneOpen) {
  ASSERT_EQ(OpenKnownSoftware("masters.csv", "", message, sizeof message), KnownOpen::kOpened);
  sim::pc.knownRefusal = "other.txt: not a known-software source";
  EXPECT_EQ(OpenKnownSoftware("other.txt", "", message, sizeof message), KnownOpen::kNotUsable);
  EXPECT_STREQ(message, "other.txt: not a known-software source");
  // The failed open has also closed masters.csv, which would have matched this program.
  EXPECT_EQ(LookUp({"SETUP.EXE", 23528, "3f2b81b1", "", ""}), "unknown ||");
  sim::pc.knownRefusalUnreadable = true;
  EXPECT_EQ(OpenKnownSoftware("other.txt", "", message, sizeof message), KnownOpen::kUnreadable);
}

TEST_F(KnownSoftwareSim, ASourceThatCannotBeReadFailsItsLookups) {
  ASSERT_EQ(OpenKnownSoftware("rds.db", "", message, sizeof message), KnownOpen::kOpened);
  sim::pc.knownLookupError = "disk I/O error";
  // A read error must not look like an unknown program, so it has its own result and text.
  EXPECT_EQ(LookUp({"SETUP.EXE", 23528, "3f2b81b1", "", ""}), "failed: disk I/O error");
  sim::pc.knownLookupError.clear();
  // Found again without another open: a failed lookup leaves the source open.
  EXPECT_EQ(LookUp({"SETUP.EXE", 23528, "3f2b81b1", "", ""}),
            "WordPerfect | 5.1 |  | crc32+size+name");
}

TEST_F(KnownSoftwareSim, AResetClosesTheSource) {
  ASSERT_EQ(OpenKnownSoftware("masters.csv", "", message, sizeof message), KnownOpen::kOpened);
  ResetPcAndRun();
  EXPECT_EQ(LookUp({"SETUP.EXE", 23528, "3f2b81b1", "", ""}), "unknown ||");
}

}  // namespace
