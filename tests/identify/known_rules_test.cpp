// The matching rules every source shares, on an in-memory table, and the
// clean UTF-8 the product texts are given out in.
#include "identify/known_table.h"
#include "identify/known_text.h"
#include "identify_fixture.h"

namespace {

// Repeated digits will do, since the cases turn only on a digest's length, letter case and
// equality. No row of the table holds kShaOther.
const std::string kShaA(40, 'a'), kShaOther(40, 'e');
const std::string kMd5One(32, '1'), kMd5Two(32, '2');
const std::string kShaAUpper(40, 'A'), kShaShort(39, 'a'), kShaEmpty(40, 'd');

// Row order matters: where several rows match, the cases expect the one added first.
KnownTable Table() {
  KnownTable table("test table");
  table.Add({"A.EXE", 10, "0000000a", "", kShaA, "Alpha", "1", "Maker A"});
  table.Add({"B.EXE", 20, "0000000b", kMd5One, "", "Beta", "2", "Maker B"});
  // Agrees with the first row in name, size, CRC-32 and SHA-1, so an answer of "Alpha bundle"
  // would show the order was lost.
  table.Add({"A.EXE", 10, "0000000a", "", kShaA, "Alpha bundle", "", ""});
  // With no MD5 to contradict, this row still answers for a B.EXE whose MD5 rules out the earlier
  // one. Its upper-case CRC-32 must match 0000000b.
  table.Add({"B.EXE", 20, "0000000B", "", "", "Beta again", "3", ""});
  table.Add({"Z.EXE", 0, "00000000", "", kShaEmpty, "Empty", "", ""});
  return table;
}

// A failed lookup also reads as "unknown" here. An empty field keeps its separators, hence the two
// spaces in "Beta again | 3 |  | ".
std::string Answer(KnownTable& table, const FileFacts& facts) {
  KnownAnswer answer;
  if (LookUpKnown(table, facts, &answer) != LookUpResult::kFound) return "unknown";
  return answer.product + " | " + answer.version + " | " + answer.maker + " | " +
         (answer.match == MatchKind::kSha1 ? "sha1" : "crc32+size+name");
}

TEST(KnownRules, WhichEntryAFileMatches) {
  KnownTable table = Table();
  struct Case {
    const char* what;
    // In order: name, size, CRC-32, MD5, SHA-1. A member has no SHA-1, so A.EXE's row can match it
    // by CRC-32, while a program with a different SHA-1 is turned away.
    FileFacts facts;
    const char* expected;
  } cases[] = {
      {"SHA-1 in two entries: the first",
       {"X.EXE", 10, "", "", kShaA},
       "Alpha | 1 | Maker A | sha1"},
      {"digests in upper case", {"X.EXE", 10, "", "", kShaAUpper}, "Alpha | 1 | Maker A | sha1"},
      {"program, entry without SHA-1",
       {"b.exe", 20, "0000000b", kMd5One, kShaOther},
       "Beta | 2 | Maker B | crc32+size+name"},
      // The first entry's MD5 is another file's; the next has none.
      {"program, MD5 differs",
       {"B.EXE", 20, "0000000b", kMd5Two, kShaOther},
       "Beta again | 3 |  | crc32+size+name"},
      {"member: every entry counts",
       {"A.EXE", 10, "0000000A", "", ""},
       "Alpha | 1 | Maker A | crc32+size+name"},
      {"program whose entry has another SHA-1",
       {"A.EXE", 10, "0000000a", "", kShaOther},
       "unknown"},
      {"member, other size", {"A.EXE", 11, "0000000a", "", ""}, "unknown"},
      {"member, other name", {"AA.EXE", 10, "0000000a", "", ""}, "unknown"},
      {"a SHA-1 that is not 40 digits counts as none",
       {"B.EXE", 20, "0000000b", "", kShaShort},
       "Beta | 2 | Maker B | crc32+size+name"},
      {"an empty file is never matched", {"Z.EXE", 0, "00000000", "", kShaEmpty}, "unknown"},
      {"nothing known of the file", {"A.EXE", 10, "", "", ""}, "unknown"},
  };
  for (const Case& c : cases) EXPECT_EQ(Answer(table, c.facts), c.expected) << c.what;
}

TEST(KnownRules, TextsComeOutAsUtf8WithoutControlCharacters) {
  struct Case {
    // Each control character becomes one space, so \r\n gives two. The C1 literal is split because
    // \x85 would otherwise take the following c as another hex digit.
    std::string given, expected;
  } cases[] = {
      {"WordPerfect 5.1", "WordPerfect 5.1"},
      {"Caf\xe9 Soft", "Caf\xc3\xa9 Soft"},                      // Latin-1
      {"Caf\xc3\xa9 Soft", "Caf\xc3\xa9 Soft"},                  // UTF-8 kept
      {"\xe6\x97\xa5\xe6\x9c\xac", "\xe6\x97\xa5\xe6\x9c\xac"},  // three-byte characters
      {"Tab\there\r\nend\x7f", "Tab here  end "},
      {"C1\xc2\x85"
       "char",
       "C1 char"},                            // U+0085 in UTF-8
      {"\xed\xa0\x80", "\xc3\xad\xc2\xa0 "},  // a surrogate is not UTF-8: Latin-1, 80h a C1
  };
  for (const Case& c : cases) EXPECT_EQ(CleanText(c.given), c.expected) << c.given;
}

TEST(KnownRules, TextsAreCutAtACharactersEnd) {
  // Room for four bytes of text and the terminating NUL.
  char out[5];
  CopyCut(out, sizeof out, "Caf\xc3\xa9");  // the 4 bytes that fit end inside the é
  EXPECT_STREQ(out, "Caf");
  // Here the two-byte character ends exactly on the fourth byte, so it stays whole.
  CopyCut(out, sizeof out, "ab\xc3\xa9");
  EXPECT_STREQ(out, "ab\xc3\xa9");
  CopyCut(out, sizeof out, "abcdefgh");
  EXPECT_STREQ(out, "abcd");
}

}  // namespace
