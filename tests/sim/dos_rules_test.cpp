// The DOS search rules every platform shares: padded names, patterns,
// matching and the attribute mask.
#include "platform/dos_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dos.h"

namespace {

// The result is exactly 11 bytes, eight for the name and three for the extension, without a dot.
// The length is passed to the string because the buffer has no room for a terminating zero.
std::string Padded(const char* name) {
  char out[11];
  DosPaddedName(name, out);
  return std::string(out, 11);
}

std::string Pattern(const char* text) {
  char out[11];
  DosSearchPattern(text, out);
  return std::string(out, 11);
}

// Overlong parts are cut separately: TOOLONGNAME.EXTRA keeps TOOLONGN and EXT. The dots of "." and
// ".." count as name characters, not as separators.
TEST(DosRules, NamesArePaddedToEightAndThree) {
  EXPECT_EQ(Padded("COMMAND.COM"), "COMMAND COM");
  EXPECT_EQ(Padded("README"), "README     ");
  EXPECT_EQ(Padded("A.B"), "A       B  ");
  EXPECT_EQ(Padded("."), ".          ");
  EXPECT_EQ(Padded(".."), "..         ");
  EXPECT_EQ(Padded("TOOLONGNAME.EXTRA"), "TOOLONGNEXT");
}

// A star fills only the rest of its own part, so "a*" leaves the extension blank and cannot match
// a name that has one. Letters come out in upper case.
TEST(DosRules, PatternsFillTheirPartWithQuestionMarks) {
  EXPECT_EQ(Pattern("*.*"), "???????????");
  EXPECT_EQ(Pattern("*.tk!"), "????????TK!");
  EXPECT_EQ(Pattern("a*"), "A???????   ");
  EXPECT_EQ(Pattern("?.C*"), "?       C??");
  EXPECT_EQ(Pattern(".."), "..         ");
  EXPECT_EQ(Pattern("FORMAT.COM"), "FORMAT  COM");
}

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

// "?.*" becomes one question mark and seven blanks before the extension, so the B of AB.C meets a
// blank and fails. The last case fails because the comparison heeds case and only the pattern is
// raised to upper case.
TEST(DosRules, QuestionMarksMatchAnyCharacterBlanksIncluded) {
  const MatchCase cases[] = {
      {"*.*", "README", true},
      {"*.COM", "FORMAT.COM", true},
      {"*.COM", "FORMAT.EXE", false},
      {"?.*", "AB.C", false},
      {"??.*", "A.C", true},
      {"*.TK!", "TALVIKON.TK!", true},
      {"FORMAT.COM", "format.com", false},
  };
  for (const MatchCase& c : cases) {
    std::string pattern = Pattern(c.pattern), name = Padded(c.name);
    EXPECT_EQ(DosNameMatches(pattern.c_str(), name.c_str()), c.matches)
        << c.pattern << " " << c.name;
  }
}

struct MaskCase {
  uint8_t attribute, mask;
  bool wanted;
};

// Hidden (02h), system (04h) and directory (10h) entries need each of their bits in the mask: 12h
// fails against 10h because the hidden bit was not asked for. Read-only and archive bits never
// exclude an entry.
TEST(DosRules, TheMaskLetsThroughWhatItAsksForAndOnlyTheLabelForExactly08h) {
  const MaskCase cases[] = {
      {0x20, 0x00, true},  {0x01, 0x00, true},  {0x02, 0x00, false}, {0x02, 0x02, true},
      {0x04, 0x06, true},  {0x10, 0x00, false}, {0x10, 0x10, true},  {0x12, 0x10, false},
      {0x08, 0x00, false}, {0x08, 0xFF, true},  {0x08, 0x08, true},  {0x20, 0x08, false},
      {0x10, 0x08, false}, {0x28, 0x08, true},  {0x20, 0xFF, true},
  };
  // The cast to int makes a failure print numbers, since a uint8_t would be streamed as a
  // character.
  for (const MaskCase& c : cases)
    EXPECT_EQ(DosSearchWants(c.attribute, c.mask), c.wanted)
        << std::hex << int(c.attribute) << " " << int(c.mask);
}

}  // namespace
