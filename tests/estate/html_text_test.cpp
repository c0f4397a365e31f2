// Texts from hostile disks put into the page: escaped for element content and
// attributes alike, control characters replaced, labels cut between
// characters.
#include "estate/page/html_text.h"

#include <gtest/gtest.h>

namespace {

TEST(HtmlText, EscapesMarkupQuotesAndControlCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"SETUP.EXE", "SETUP.EXE"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a&b", "a&amp;b"},
      {"\" onmouseover='x'", "&quot; onmouseover=&#39;x&#39;"},
      {std::string("NUL\0BEL\x07"
                   "ESC\x1b[2J",
                   15),
       "NUL\xEF\xBF\xBD"
       "BEL\xEF\xBF\xBD"
       "ESC\xEF\xBF\xBD[2J"},
      {"tab\tnew\nline", "tab\tnew\nline"},
      {"M\xC3\x9CNCHEN", "M\xC3\x9CNCHEN"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(estate::Escaped(text), escaped) << text;
}

TEST(HtmlText, ShortensByCharactersAndGroupsThousands) {
  EXPECT_EQ(estate::Shortened("SETUP.EXE", 9), "SETUP.EXE");
  EXPECT_EQ(estate::Shortened("SETUP.EXE", 5), "SETUP\xE2\x80\xA6");
  // Cut after the second character, never inside the two bytes of Ü.
  EXPECT_EQ(estate::Shortened("M\xC3\x9CNCHEN", 2), "M\xC3\x9C\xE2\x80\xA6");
  const std::pair<long long, const char*> numbers[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {10000000, "10,000,000"}, {-1234, "-1,234"}};
  for (auto [number, text] : numbers) EXPECT_EQ(estate::Grouped(number), text);
}

}  // namespace
