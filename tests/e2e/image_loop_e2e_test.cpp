// Damaged images that would lead a walk round in circles: a directory whose
// name cannot make a path (a "." entry that lost its dot, entries of 11
// blanks, CD identifiers of NULs, ";1" or "."), directories reached through
// more than one entry, and a file whose cluster chain comes back on itself.
// Each image is made by mtools, mkfs.fat or genisoimage and changed here by
// a few bytes; each batch run must end at once with a listing of what the
// image really holds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/skip.h"
#include "e2e_support.h"

namespace {

class ImageLoopE2e : public ::testing::Test {
 protected:
  bool Run(const std::string& command) { return e2e::ShellInUtc(work.path(), command, true); }
  std::string Bytes(const std::string& name) { return work.read(name); }
  std::string Bytes(const std::string& name, uint64_t offset, size_t length) {
    std::string bytes(length, '\0');
    std::ifstream in(work / name, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(bytes.data(), static_cast<std::streamsize>(length));
    return bytes;
  }
  // Overwrites bytes of a file in place.
  void Patch(const std::string& name, uint64_t offset, const std::string& bytes) {
    std::fstream file(work / name, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(file.is_open()) << name;
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string Le16(uint32_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
  }
  static std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
  static uint32_t ReadLe(const std::string& bytes, uint64_t at, int width) {
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
  }

  // A batch run over the drives given; the first line of standard output,
  // the listing's entry lines, and how long the run took.
  struct Audit {
    std::string summary;
    std::vector<std::string> lines;
    double seconds = 0;
  };
  Audit AuditWith(const std::string& options) {
    Audit audit;
    auto start = std::chrono::steady_clock::now();
    // A regression would run for hours: the run is cut off after 20 s.
    bool ran = Run("timeout 20 '" + std::string(TALVIKON_BINARY) + "' --batch --display N " +
                   "--id DAMAGED --output OUT.TK! --overwrite " + options + " >out 2>err");
    audit.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(ran) << Bytes("err");
    std::string out = Bytes("out");
    audit.summary = out.substr(0, out.find('\n'));
    // A listing gone round in circles is shown by its first lines.
    for (const std::string& line : e2e::ListingLines(Bytes("OUT.TK!")))
      if (e2e::IsEntryLine(line) && audit.lines.size() < 8) audit.lines.push_back(line);
    EXPECT_LT(Bytes("OUT.TK!").size(), 8192u) << "the listing of a few files";
    return audit;
  }

  e2e::TempDir work;
};

// A 360K diskette: a label, SUB (cluster 2, the first data cluster at byte
// 1800h) holding A.EXE.
constexpr char kDiskette[] =
    "mformat -i fd.img -C -f 360 -v DAMAGED :: && mmd -i fd.img ::/SUB && printf MZ > a && "
    "touch -d '1990-01-02 03:04:00' a && mcopy -m -i fd.img a ::/SUB/A.EXE";
constexpr uint64_t kDisketteRoot = 0xA00, kDisketteData = 0x1800;
const char kSubLine[] = "A        EXE        2   2-01-90   3:04a  ---a     A:\\SUB\\";

// Such a directory is counted and shown as the walk finds it, but not entered.
TEST_F(ImageLoopE2e, DirectoriesWhoseNamesCannotMakeAPathAreCountedAndNotEntered) {
  if (!test::HaveTool("mformat")) SKIP_OR_FAIL("mtools is not installed");
  ASSERT_TRUE(Run(kDiskette));
  ASSERT_TRUE(Run("cp fd.img dot.img && cp fd.img blanks.img && cp fd.img slashes.img"));
  // SUB's "." entry with 2Eh changed to 20h: 11 blanks naming SUB itself.
  Patch("dot.img", kDisketteData, " ");
  // After the label and SUB, two entries of 11 blanks with attribute 10h
  // naming the root (cluster 0) and SUB.
  std::string blank = std::string(11, ' ') + '\x10' + std::string(14, '\0');
  Patch("blanks.img", kDisketteRoot + 2 * 32,
        blank + Le16(0) + Le32(0) + blank + Le16(2) + Le32(0));
  // The same two named "\" and "/".
  Patch("slashes.img", kDisketteRoot + 2 * 32,
        "\\" + blank.substr(1) + Le16(0) + Le32(0) + "/" + blank.substr(1) + Le16(2) + Le32(0));
  struct Case {
    const char* image;
    const char* summary;
  } cases[] = {
      {"fd.img", "No of disks=1, directories=2, files=1"},
      {"dot.img", "No of disks=1, directories=3, files=1"},
      {"blanks.img", "No of disks=1, directories=4, files=1"},
      {"slashes.img", "No of disks=1, directories=4, files=1"},
  };
  for (const Case& c : cases) {
    Audit audit = AuditWith(std::string("--drive A ") + c.image);
    EXPECT_EQ(audit.summary, c.summary) << c.image;
    EXPECT_EQ(audit.lines, std::vector<std::string>{kSubLine}) << c.image;
    EXPECT_LT(audit.seconds, 5.0) << c.image;
  }
}

// A copy of the CD with bytes changed, and what its audit gives.
struct CdCase {
  const char* image;
  std::vector<std::pair<uint64_t, std::string>> patches;  // offset, bytes
  const char* summary;
  std::vector<std::string> lines;
};

// A CD whose SUB record has an identifier DOS cannot name (NULs, ";1",
// "."), or whose root records give a length far past the root: every
// directory is entered once at most.
TEST_F(ImageLoopE2e, CdDirectoriesWithoutANameOrLengthAreEnteredOnceAtMost) {
  if (!test::HaveTool("genisoimage")) SKIP_OR_FAIL("genisoimage is not installed");
  ASSERT_TRUE(Run(
      "mkdir -p tree/SUB/DEEP && printf MZ > tree/ROOT.EXE && printf MZ > tree/SUB/A.EXE && "
      "printf MZ > tree/SUB/DEEP/B.EXE && find tree -exec touch -d '1996-05-04 10:20:30' {} + && "
      "genisoimage -quiet -V DAMAGED -o cd.iso tree"));
  std::string iso = Bytes("cd.iso");
  // SUB's record in the root: its identifier's length, then "SUB".
  size_t sub = iso.find(std::string("\x03SUB", 4));
  ASSERT_NE(sub, std::string::npos);
  uint32_t rootExtent = ReadLe(iso, 32768 + 156 + 2, 4);
  const std::string root = "ROOT     EXE        2   4-05-96  10:20a  r---     E:\\";
  const std::string a = "A        EXE        2   4-05-96  10:20a  r---     E:\\";
  const std::string b = "B        EXE        2   4-05-96  10:20a  r---     E:\\";
  const std::string garbage = Le32(0xFFFFFFFF) + Le32(0xFFFFFFFF);
  const CdCase cases[] = {
      {"nul.iso", {{sub + 1, std::string(3, '\0')}}, "directories=2, files=1", {root}},
      {"version.iso", {{sub, std::string("\x02;1", 3)}}, "directories=2, files=1", {root}},
      {"dot.iso", {{sub, std::string("\x01.", 2)}}, "directories=2, files=1", {root}},
      // Both the volume descriptor's root record and the root's own "."
      // record: the root reads on into SUB's and DEEP's records, and DEEP,
      // reached from the root and from SUB, is entered once.
      {"length.iso",
       {{32768 + 156 + 10, garbage}, {uint64_t{rootExtent} * 2048 + 10, garbage}},
       "directories=4, files=8",
       {root, a, b, a + "SUB\\", b + "SUB\\DEEP\\"}},
  };
  for (const CdCase& c : cases) {
    ASSERT_TRUE(Run(std::string("cp cd.iso ") + c.image));
    for (const auto& [offset, bytes] : c.patches) Patch(c.image, offset, bytes);
    Audit audit = AuditWith(std::string("--drives 'E=") + (work / c.image) + "' --drive E");
    EXPECT_EQ(audit.summary, std::string("No of disks=1, ") + c.summary) << c.image;
    EXPECT_EQ(audit.lines, c.lines) << c.image;
    EXPECT_LT(audit.seconds, 5.0) << c.image;
  }
}

// A 1.44M diskette with A and B in the root and in each of 16 directories
// below A: each B is made to name its A's cluster. A walk that entered
// every way would make 2^16 visits; each directory is entered once and each
// B counted, so X.EXE at the bottom is listed once.
TEST_F(ImageLoopE2e, ADirectoryReachedThroughTwoEntriesIsEnteredOnce) {
  if (!test::HaveTool("mformat")) SKIP_OR_FAIL("mtools is not installed");
  std::string make =
      "mformat -i fd.img -C -f 1440 :: && printf MZ > x && "
      "touch -d '1990-01-02 03:04:00' x";
  std::string parent = "::";
  for (int level = 0; level < 16; ++level) {
    make += " && mmd -i fd.img " + parent + "/A && mmd -i fd.img " + parent + "/B";
    parent += "/A";
  }
  ASSERT_TRUE(Run(make + " && mcopy -m -i fd.img x " + parent + "/X.EXE"));
  // 1.44M geometry: the root at byte 2600h, data clusters of 512 bytes from 4200h.
  std::string image = Bytes("fd.img");
  uint64_t directory = 0x2600;
  for (int level = 0; level < 16; ++level) {
    size_t a = image.find("A          \x10", directory);
    ASSERT_EQ(image.compare(a + 32, 11, "B          "), 0) << level;
    uint32_t cluster = ReadLe(image, a + 26, 2);
    Patch("fd.img", a + 32 + 26, Le16(cluster));
    directory = 0x4200 + uint64_t{cluster - 2} * 512;
  }
  Audit audit = AuditWith("--drive A fd.img");
  EXPECT_EQ(audit.summary, "No of disks=1, directories=33, files=1");
  std::string path = "A:\\";
  for (int level = 0; level < 16; ++level) path += "A\\";
  EXPECT_EQ(audit.lines,
            std::vector<std::string>{"X        EXE        2   2-01-90   3:04a  ---a     " + path});
  EXPECT_LT(audit.seconds, 5.0);
}

// A ZIP whose first cluster holds one whole member, its chain pointing back
// at that cluster, its size FFFFFFFFh, on a FAT32 volume whose boot sector
// claims FFFFFFFFh sectors: the chain is read once round, so the member is
// listed once.
TEST_F(ImageLoopE2e, AFileWhoseChainComesBackIsReadOnceRound) {
  if (!test::HaveTool("mkfs.fat mcopy zip")) SKIP_OR_FAIL("dosfstools, mtools and zip are needed");
  // 16 KiB clusters; FILL.EXE's local header (30 bytes and its name) and
  // data fill the first one exactly.
  ASSERT_TRUE(
      Run("mkfs.fat -C -F 32 -s 32 -n LOOPING hd.img 1200000 && head -c 16346 /dev/zero > FILL.EXE "
          "&& printf MZ > TWO.COM && touch -d '1990-01-02 03:04:00' FILL.EXE TWO.COM && "
          "zip -q -0 -X LOOP.ZIP FILL.EXE TWO.COM && mcopy -i hd.img LOOP.ZIP ::/LOOP.ZIP"));
  std::string boot = Bytes("hd.img", 0, 512);
  uint64_t fat = uint64_t{ReadLe(boot, 0x0E, 2)} * 512;
  uint64_t data = fat + uint64_t{ReadLe(boot, 0x10, 1)} * ReadLe(boot, 0x24, 4) * 512;
  // LOOP.ZIP's entry in the root (cluster 2, the first data cluster).
  std::string root = Bytes("hd.img", data, 4096);
  size_t entry = root.find("LOOP    ZIP");
  ASSERT_NE(entry, std::string::npos);
  uint32_t cluster = ReadLe(root, entry + 26, 2) | ReadLe(root, entry + 20, 2) << 16;
  Patch("hd.img", fat + uint64_t{cluster} * 4, Le32(cluster));
  Patch("hd.img", data + entry + 28, Le32(0xFFFFFFFF));
  Patch("hd.img", 0x20, Le32(0xFFFFFFFF));
  Audit audit = AuditWith("--drives 'C=" + (work / "hd.img") + "' --drive C");
  EXPECT_EQ(audit.summary, "No of disks=1, directories=1, files=1");
  EXPECT_EQ(audit.lines, std::vector<std::string>{
                             "FILL     EXE    16346   2-01-90   3:04a  ????  >  C:\\LOOP.ZIP"});
  EXPECT_LT(audit.seconds, 5.0);
}

}  // namespace
