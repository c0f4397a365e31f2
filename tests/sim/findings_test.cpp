// The one path of what the walk finds: every directory, label, file, archive,
// member and unreadable part reaches the receivers as one finding, in the
// walk's order, carrying what they need; a ZIP member carries the CRC-32 its
// headers store, as unzip reads it, and an ARC member none.
#include "findings/findings.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "archive/archive_readers.h"
#include "archive_bytes.h"
#include "common/scratch.h"
#include "common/skip.h"
#include "findings/program_types.h"
#include "scan/tree_walk.h"
#include "sim_fixture.h"
#include "support/content_digest.h"

namespace {

using Lines = std::vector<std::string>;

Lines taken;  // what the capturing receiver took, one line per finding

std::string Hex(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// A finding as one line: its kind and the fields its receivers read.
std::string Described(const Finding& f) {
  const FoundEntry& e = f.entry;
  std::string type = f.program ? f.program->extension : "-";
  switch (f.kind) {
    case FindingKind::kDirectory:
      return "directory " + std::string(f.path);
    case FindingKind::kVolumeLabel:
      return "label '" + std::string(f.label) + "'";
    case FindingKind::kProgramFile:
      return "program " + std::string(e.directory) + e.namePart + "." + e.extension + " " +
             std::to_string(e.size) + " " + e.attributes + " " + type;
    case FindingKind::kOtherFile:
      return "other " + std::string(e.directory) + e.namePart + "." + e.extension;
    case FindingKind::kArchive:
      return "archive " + std::string(f.archive->fullName);
    case FindingKind::kArchiveMember:
      return "member " + std::string(f.archive->fullName) + " " + e.namePart + "." + e.extension +
             " " + std::to_string(e.size) + " " + e.attributes + " " + type + " " +
             (f.crc32Stored ? Hex(f.crc32) : "no-crc");
    case FindingKind::kUnreadablePart:
      return "unreadable " + std::string(f.path) + ": " + f.reason;
    case FindingKind::kFileDone:
      return "done";
  }
  return "?";
}

void Capture(Finding& finding) { taken.push_back(Described(finding)); }

class Findings : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    taken.clear();
    StartScanning('A');
    runOptions.explodeArchives[0] = 'Y';
    sim::Drive& d = sim::pc.drives[3];
    d.exists = true;
    d.space = {4, 100, 512, 1000};
  }
  // Findings go to the capturing receiver alone.
  void CaptureOnly() {
    static constexpr FindingReceiver kCapture[] = {{kEveryFinding, Capture}};
    SetFindingReceivers(kCapture, std::size(kCapture));
  }
  void WalkD() {
    std::snprintf(scanPath, sizeof scanPath, "D:\\");
    WalkDirectory();
  }
};

TEST_F(Findings, TheWalkReportsEachFindingInItsOrder) {
  sim::Drive& d = sim::pc.drives[3];
  d.label = "MYDISK";
  d.root.AddFile("A.COM", "abc", kAttrArchive | kAttrReadOnly);
  d.root.AddFile("README.TXT", "r");
  d.root.AddFile("TOOLS.ZIP", archive_bytes::ZipMember("SETUP.EXE", 10) +
                                  archive_bytes::ZipMember("READ.ME", 5));
  d.root.AddFile("EDIT.ARC", archive_bytes::ArcMember("EDIT.COM", 4, 7) + archive_bytes::ArcEnd());
  d.root.AddDirectory("DOS").AddFile("B.EXE", "b", kAttrHidden);
  d.root.AddDirectory("LOCKED").unreadable = true;
  CaptureOnly();
  WalkD();
  EXPECT_EQ(taken, (Lines{
                       "directory D:\\",
                       "label 'MYDISK     '",
                       "program D:\\A.COM 3 r--a COM",
                       "done",
                       "other D:\\README.TXT",
                       "done",
                       "archive D:\\TOOLS.ZIP",
                       "member D:\\TOOLS.ZIP SETUP.EXE 10 ???? EXE 12345678",
                       "member D:\\TOOLS.ZIP READ.ME 5 ???? - 12345678",
                       "done",
                       "archive D:\\EDIT.ARC",
                       "member D:\\EDIT.ARC EDIT.COM 7 ???? COM no-crc",
                       "done",
                       "directory D:\\DOS\\",
                       "program D:\\DOS\\B.EXE 1 -h-- EXE",
                       "done",
                       "directory D:\\LOCKED\\",
                       "unreadable D:\\LOCKED\\: Permission denied",
                   }));
  // The receivers are the caller's: the walk itself wrote and drew nothing.
  EXPECT_EQ(Listing(), "");
  EXPECT_EQ(sim::Row(22).substr(2, 10), std::string(10, ' '));
  EXPECT_EQ(runTotals.files, 5);
  EXPECT_EQ(runTotals.directories, 3);
}

// A stage placed before the receivers adds to a finding, and they see it.
TEST_F(Findings, AStageBeforeTheReceiversAddsToTheFinding) {
  static const DigestTexts kDigests{};
  // The stage and the receiver each take program files only.
  static constexpr FindingReceiver kChain[] = {
      {KindBit(FindingKind::kProgramFile), [](Finding& f) { f.digests = &kDigests; }},
      {KindBit(FindingKind::kProgramFile),
       [](Finding& f) { taken.push_back(f.digests == &kDigests ? "attached" : "missing"); }},
  };
  sim::pc.drives[3].root.AddFile("A.COM", "abc");
  sim::pc.drives[3].root.AddFile("B.TXT", "b");
  SetFindingReceivers(kChain, std::size(kChain));
  WalkD();
  EXPECT_EQ(taken, Lines{"attached"});
}

// Archives made by the real tools, and the CRC-32 that unzip reads in them.
class MemberCrc : public Findings {
 protected:
  void SetUp() override {
    Findings::SetUp();
    scratch = std::make_unique<test::TempDir>("talvikon-findings");
    dir = scratch->path();
    std::ofstream(dir + "/SETUP.EXE", std::ios::binary) << std::string(23528, 'x') + "MZ";
    std::ofstream(dir + "/README.TXT", std::ios::binary) << "read me\r\n";
    std::ofstream(dir + "/EMPTY.COM", std::ios::binary) << "";
  }
  void TearDown() override { scratch.reset(); }
  // Standard output of a command run in the directory; "" when it failed.
  std::string Shell(const std::string& command) const {
    bool ok = false;
    std::string out = test::ShellOutput(dir, command, &ok);
    return ok ? out : "";
  }
  std::string Bytes(const std::string& file) const {
    std::ifstream in(dir + "/" + file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // "NAME.EXT crc" of every member as unzip -v lists it, in its order.
  Lines UnzipCrcs(const std::string& archive) const {
    std::istringstream out(Shell("unzip -v " + archive));
    Lines crcs;
    std::string line;
    while (std::getline(out, line)) {
      std::istringstream fields(line);
      std::string length, method, size, ratio, date, time, crc, name;
      if (fields >> length >> method >> size >> ratio >> date >> time >> crc >> name &&
          crc.size() == 8 && (method == "Stored" || method.starts_with("Defl")))
        crcs.push_back(name + " " + crc);
    }
    return crcs;
  }
  // "NAME.EXT crc" of every member the reader reported in the bytes.
  Lines ReportedCrcs(const std::string& bytes, const char* extension) {
    std::string name = std::string("X.") + extension;
    sim::pc.drives[3].root.AddFile(name, bytes);
    taken.clear();
    static constexpr FindingReceiver kMembers[] = {
        {KindBit(FindingKind::kArchiveMember), [](Finding& f) {
           taken.push_back(std::string(f.entry.namePart) + "." + f.entry.extension + " " +
                           (f.crc32Stored ? Hex(f.crc32) : "no-crc"));
         }}};
    SetFindingReceivers(kMembers, std::size(kMembers));
    ListArchiveMembers(*ArchiveFormatOf(extension), "D:\\", "X", extension);
    sim::pc.drives[3].root.children.pop_back();
    return taken;
  }
  std::unique_ptr<test::TempDir> scratch;
  std::string dir;
};

TEST_F(MemberCrc, ZipMembersCarryTheCrcTheirHeadersStore) {
  if (!test::HaveTool("zip") || !test::HaveTool("unzip")) SKIP_OR_FAIL("zip and unzip are needed");
  const char kFiles[] = "SETUP.EXE README.TXT EMPTY.COM";
  // Sizes in the local headers; streamed members (a pipe: flag bit 3, sizes
  // and CRC-32 behind the data); stored members written to a pipe (sizes in
  // the header, the CRC-32 repeated in a descriptor).
  ASSERT_NE(Shell(std::string("zip -q PLAIN.ZIP ") + kFiles + " && echo ok"), "");
  ASSERT_NE(Shell(std::string("zip -q - ") + kFiles + " | cat > STREAM.ZIP && echo ok"), "");
  ASSERT_NE(Shell(std::string("zip -q -0 - ") + kFiles + " | cat > STORED.ZIP && echo ok"), "");
  const Lines expected = UnzipCrcs("PLAIN.ZIP");
  ASSERT_EQ(expected.size(), 3u);
  for (const char* archive : {"PLAIN.ZIP", "STREAM.ZIP", "STORED.ZIP"}) {
    EXPECT_EQ(UnzipCrcs(archive), expected) << archive;
    EXPECT_EQ(ReportedCrcs(Bytes(archive), "ZIP"), expected) << archive;
  }
  // Without its central directory the streamed archive is read through the
  // descriptors, which hold the same CRC-32.
  std::string stream = Bytes("STREAM.ZIP");
  EXPECT_EQ(ReportedCrcs(stream.substr(0, stream.find("PK\x01\x02")), "ZIP"), expected);
}

TEST_F(MemberCrc, ArcMembersStoreNoCrc32) {
  if (!test::HaveTool("arc")) SKIP_OR_FAIL("arc is needed");
  ASSERT_NE(Shell("arc a EDIT.ARC SETUP.EXE README.TXT >/dev/null && echo ok"), "");
  EXPECT_EQ(ReportedCrcs(Bytes("EDIT.ARC"), "ARC"),
            (Lines{"README.TXT no-crc", "SETUP.EXE no-crc"}));
}

}  // namespace
