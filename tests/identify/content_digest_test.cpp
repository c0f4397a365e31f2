// The four digests of a file, fed in pieces of any size, against sha1sum,
// md5sum, sha256sum and Python's zlib.crc32.
#include "support/content_digest.h"

#include <string>
#include <vector>

#include "identify_fixture.h"

namespace {

class ContentDigestTest : public IdentifyTest {};

// Bytes that are not a short repeat, so a piece fed twice or dropped shows.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 2463534242u;
  for (size_t i = 0; i < size; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    bytes[i] = static_cast<char>(state);
  }
  return bytes;
}

DigestTexts DigestInPieces(ContentDigest& digest, const std::string& bytes, size_t piece) {
  StartDigest(digest);
  for (size_t at = 0; at < bytes.size(); at += piece)
    FeedDigest(digest, bytes.data() + at, std::min(piece, bytes.size() - at));
  DigestTexts texts;
  EXPECT_TRUE(FinishDigest(digest, &texts));
  return texts;
}

struct DigestCase {
  const char* name;
  size_t size;
  std::vector<size_t> pieces;
};

TEST_F(ContentDigestTest, EveryDigestAgreesWithTheToolsWhateverThePieces) {
  REQUIRE_TOOLS("sha1sum", "md5sum", "sha256sum", "python3");
  const DigestCase cases[] = {
      {"EMPTY.COM", 0, {1}},
      {"ONE.COM", 1, {1, 4096}},
      {"SMALL.EXE", 1000, {1, 3, 999, 1000, 1001}},
      {"LARGE.EXE", 3 * 1024 * 1024 + 17, {7, 4093, 65537, 1 << 20, 8 << 20}},
  };
  ContentDigest digest;  // one state for every file, as the walk keeps it
  for (const DigestCase& c : cases) {
    std::string bytes = Pattern(c.size);
    Write(c.name, bytes);
    const std::string expected = PythonCrc32(c.name) + " " + ToolDigest("md5sum", c.name) + " " +
                                 ToolDigest("sha1sum", c.name) + " " +
                                 ToolDigest("sha256sum", c.name);
    for (size_t piece : c.pieces) {
      DigestTexts texts = DigestInPieces(digest, bytes, piece);
      EXPECT_EQ(std::string(texts.crc32) + " " + texts.md5 + " " + texts.sha1 + " " + texts.sha256,
                expected)
          << c.name << " in pieces of " << piece;
      EXPECT_EQ(digest.length, c.size);
    }
  }
}

// A file given up half way (a read error) and started again leaves nothing
// of its bytes in the next file's digests ("abc": FIPS 180's and RFC 1952's
// example values).
TEST_F(ContentDigestTest, StartingAgainForgetsWhatWasFed) {
  ContentDigest digest;
  StartDigest(digest);
  FeedDigest(digest, "half a file", 11);
  StartDigest(digest);
  FeedDigest(digest, "abc", 3);
  DigestTexts texts;
  ASSERT_TRUE(FinishDigest(digest, &texts));
  EXPECT_STREQ(texts.sha1, "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_STREQ(texts.crc32, "352441c2");
  EXPECT_EQ(digest.length, 3u);
}

// Finishing twice without a new start is refused rather than giving the
// digests of nothing.
TEST_F(ContentDigestTest, ASecondFinishWithoutAStartGivesNoTexts) {
  ContentDigest digest;
  StartDigest(digest);
  FeedDigest(digest, "abc", 3);
  DigestTexts texts;
  ASSERT_TRUE(FinishDigest(digest, &texts));
  EXPECT_FALSE(FinishDigest(digest, &texts));
  EXPECT_STREQ(texts.sha1, "");
  EXPECT_STREQ(texts.crc32, "");
}

}  // namespace
