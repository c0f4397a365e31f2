#include <utility>

#include "archive_fixture.h"

namespace {

using namespace archive_bytes;

class ArchiveArc : public ArchiveTest {
 protected:
  void ListEdit(const std::string& bytes) {
    PutArchive("EDIT.ARC", bytes);
    ListArchiveMembers(*ArchiveFormatOf("ARC"), "C:\\UTIL\\", "EDIT", "ARC");
  }
};

// The size column is the uncompressed 17433, not the 9000 bytes stored; date and time come from
// kDate and kTime.
constexpr char kEditComLine[] =
    "EDIT     COM    17433  15-03-90   1:10a  ????  >  C:\\UTIL\\EDIT.ARC";
constexpr char kSetupLine[] =
    "SETUP    EXE    23528  15-03-90   1:10a  ????  >  C:\\UTIL\\EDIT.ARC";

TEST_F(ArchiveArc, ListsProgramMembersWithTheirUncompressedSizes) {
  ListEdit(EditArc());
  EXPECT_EQ(ListingLines(), (std::vector<std::string>{kEditComLine, kSetupLine}));
  AuditCounters expected{};
  expected.files = expected.arc = 1;
  // EDIT.DOC is counted under archiveOthers and named in the window, but gets no listing line.
  expected.archiveCom = expected.archiveOthers = expected.archiveExe = 1;
  ExpectCounters(expected);
  ExpectWindowEndsWith({"C:\\UTIL\\EDIT.ARC", "C:\\UTIL\\EDIT.ARC --> EDIT.COM",
                        "C:\\UTIL\\EDIT.ARC --> EDIT.DOC", "C:\\UTIL\\EDIT.ARC --> SETUP.EXE"});
  // The one file still open is the listing, so the archive has been closed.
  EXPECT_EQ(sim::pc.openFiles, 1);
}

TEST_F(ArchiveArc, FilesThatDoNotStartWithAMemberHeaderListNothing) {
  // In turn: no bytes, a marker without its type, an end header before good members, and two wrong
  // first bytes on an otherwise intact archive.
  const std::string contents[] = {"", std::string("\x1A", 1), ArcEnd() + EditArc(),
                                  "X" + EditArc().substr(1),
                                  std::string("\x1B\x08", 2) + EditArc().substr(2)};
  for (const std::string& content : contents) {
    SetUp();
    ListEdit(content);
    AuditCounters expected{};
    expected.files = expected.arc = 1;
    ExpectCounters(expected);
    EXPECT_EQ(Listing(), "");
    EXPECT_EQ(sim::pc.openFiles, 1);
  }
}

TEST_F(ArchiveArc, NothingBehindTheEndHeaderIsRead) {
  ListEdit(ArcMember("EDIT.COM", 9000, 17433) + ArcEnd() + ArcMember("SETUP.EXE", 100, 23528) +
           ArcEnd());
  EXPECT_EQ(ListingLines(), (std::vector<std::string>{kEditComLine}));
  EXPECT_EQ(MembersCounted(), 1);
}

// Type 1 lacks the uncompressed size by the format, but is read with the
// same 29 bytes as the others, so the next header is found behind its data.
TEST_F(ArchiveArc, TypeOneHeaderIsReadWithTheFullLayout) {
  // With a 25-byte header the reader would look for SETUP.EXE at 25 + 9000 = 9025, inside the
  // data, instead of at 9029.
  ListEdit(ArcLocal("EDIT.COM", 9000, 17433, 1) + std::string(9000, 'c') +
           ArcMember("SETUP.EXE", 12000, 23528) + ArcEnd());
  EXPECT_EQ(ListingLines(), (std::vector<std::string>{kEditComLine, kSetupLine}));
}

// The name is the field's text up to its first zero byte, 13 at most.
TEST_F(ArchiveArc, NameFieldIsTakenUpToItsZeroByte) {
  struct Case {
    std::string field;
    const char* line;  // "" for a member that is only counted
  };
  // ArcLocal cuts the first field to 13 bytes, leaving text behind the zero. ABCDEFGHIJKLM fills
  // the field with no zero and has no extension, COMX is not taken for COM, and a nine-letter name
  // pushes its line one column right.
  const Case cases[] = {
      {std::string("EDIT.COM\0XY.EXE", 15), kEditComLine},
      {"ABCDEFGHIJKLM", ""},
      {"ABCDEFGH.COMX", ""},
      {"ABCDEFGHI.EXE", "ABCDEFGHI EXE    17433  15-03-90   1:10a  ????  >  C:\\UTIL\\EDIT.ARC"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SetUp();
    ListEdit(ArcLocal(c.field, 9000, 17433) + std::string(9000, 'c') + ArcEnd());
    bool program = c.line[0] != '\0';
    EXPECT_EQ(ListingLines(),
              program ? std::vector<std::string>{c.line} : std::vector<std::string>{})
        << c.field;
    EXPECT_EQ(MembersCounted(), 1) << c.field;
  }
}

// The counter follows the file's name, never its content.
TEST_F(ArchiveArc, SameBytesNamedPakDifferOnlyInCounterAndExtension) {
  PutArchive("EDIT.ARC", EditArc());
  PutArchive("EDIT.PAK", EditArc());
  ListArchiveMembers(*ArchiveFormatOf("ARC"), "C:\\UTIL\\", "EDIT", "ARC");
  ListArchiveMembers(*ArchiveFormatOf("PAK"), "C:\\UTIL\\", "EDIT", "PAK");
  EXPECT_EQ(ListingLines(),
            (std::vector<std::string>{
                kEditComLine, kSetupLine,
                "EDIT     COM    17433  15-03-90   1:10a  ????  >  C:\\UTIL\\EDIT.PAK",
                "SETUP    EXE    23528  15-03-90   1:10a  ????  >  C:\\UTIL\\EDIT.PAK"}));
  AuditCounters expected{};
  expected.files = 2;
  expected.arc = expected.pak = 1;
  // Three members in each of two archives; only arc and pak tell them apart.
  expected.archiveCom = expected.archiveOthers = expected.archiveExe = 2;
  ExpectCounters(expected);
}

}  // namespace
