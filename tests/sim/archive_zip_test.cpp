/*
 * Feeds hand-built ZIP byte strings to the member walk on the simulated PC and compares the
 * listing lines, the run counters and the window with what each archive should give. ListTools()
 * stores the bytes as TOOLS.ZIP and walks them once; a test with several archives calls SetUp()
 * before each, so that listing and counters start afresh. INSTALL.BAT often stands behind the
 * member under test: it is listed only if the walk worked out where the next header begins.
 */
#include <utility>

#include "archive_fixture.h"

namespace {

using namespace archive_bytes;

class ArchiveZip : public ArchiveTest {
 protected:
  // The format is chosen by the extension "ZIP" and not by the bytes, so text or a cut-off
  // signature reaches the ZIP walk as well.
  void ListTools(const std::string& bytes) {
    PutArchive("TOOLS.ZIP", bytes);
    ListArchiveMembers(*ArchiveFormatOf("ZIP"), "C:\\UTIL\\", "TOOLS", "ZIP");
  }
};

constexpr char kSetupLine[] =
    "SETUP    EXE    23528  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP";
constexpr char kInstallLine[] =
    "INSTALL  BAT      120  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP";

TEST_F(ArchiveZip, ListsProgramMembersInFileOrderAndCountsEveryMember) {
  ListTools(ToolsZip());
  EXPECT_EQ(ListingLines(), (std::vector<std::string>{kSetupLine, kInstallLine}));
  AuditCounters expected{};
  expected.files = expected.zip = 1;
  // README.TXT is the one under archiveOthers: it raises a counter but gets no listing line.
  expected.archiveExe = expected.archiveOthers = expected.archiveBat = 1;
  ExpectCounters(expected);
  EXPECT_EQ(listingReport.lineCount, 12);
  EXPECT_EQ(sim::pc.openFiles, 1);
}

TEST_F(ArchiveZip, DisplayModesChooseWhatTheWindowShowsNeverWhatIsListed) {
  const std::pair<char, std::vector<std::string>> cases[] = {
      {'A',
       {"C:\\UTIL\\TOOLS.ZIP", "C:\\UTIL\\TOOLS.ZIP --> SETUP.EXE",
        "C:\\UTIL\\TOOLS.ZIP --> README.TXT", "C:\\UTIL\\TOOLS.ZIP --> INSTALL.BAT"}},
      {'P', {"C:\\UTIL\\TOOLS.ZIP --> SETUP.EXE", "C:\\UTIL\\TOOLS.ZIP --> INSTALL.BAT"}},
      {'D', {}},
      {'N', {}},
  };
  for (const auto& [mode, texts] : cases) {
    SCOPED_TRACE(mode);
    SetUp();
    // Set after SetUp(), so that a reset there cannot undo it.
    runOptions.displayMode[0] = mode;
    ListTools(ToolsZip());
    // Blank rows above the expected texts prove that nothing else was shown: mode A has 4 texts
    // and 8 blanks, P has 2 and 10, D and N have 12 blanks. A case may hold at most 12 texts, or
    // the unsigned subtraction wraps.
    std::vector<std::string> window(12 - texts.size(), "");  // the whole interior
    window.insert(window.end(), texts.begin(), texts.end());
    ExpectWindowEndsWith(window);
    EXPECT_EQ(ListingLines(), (std::vector<std::string>{kSetupLine, kInstallLine}));
  }
}

// Only the extension decides, compared exactly; nothing in the name is a path.
TEST_F(ArchiveZip, StoredNamesAreSplitAtTheirFirstDot) {
  struct Case {
    const char* stored;
    // Names the one counter the member must raise; ExpectCounters() gets zero for the other
    // archive counters.
    int32_t AuditCounters::*counter;
    const char* line;  // "" for a member that is only counted
  };
  // V1.2/SETUP.EXE splits into "V1" and "2/SETUP.EXE", which is no program extension, so it is
  // only counted. BIN/SETUP has 9 characters in a column of 8: it is not cut but moves the rest of
  // its line one place right.
  const Case cases[] = {
      // Extensions in any case, shown as stored.
      {"setup.exe", &AuditCounters::archiveExe,
       "setup    exe       10  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP"},
      {"Install.Com", &AuditCounters::archiveCom,
       "Install  Com       10  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP"},
      {"BIN/SETUP.EXE", &AuditCounters::archiveExe,
       "BIN/SETUP EXE       10  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP"},
      {"MAKEFILE", &AuditCounters::archiveOthers, ""},
      {"V1.2/SETUP.EXE", &AuditCounters::archiveOthers, ""},
      {"SETUP.EXEC", &AuditCounters::archiveOthers, ""},
      {"", &AuditCounters::archiveOthers, ""},
      {"A.COM", &AuditCounters::archiveCom,
       "A        COM       10  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP"},
      {"GO.BAT", &AuditCounters::archiveBat,
       "GO       BAT       10  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP"},
      {"WP.PIF", &AuditCounters::archivePif,
       "WP       PIF       10  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP"},
      {"CLOCK.ACC", &AuditCounters::archiveAcc,
       "CLOCK    ACC       10  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP"},
      {"PAINT.APP", &AuditCounters::archiveApp,
       "PAINT    APP       10  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    SetUp();
    ListTools(ZipMember(c.stored, 10) + ZipCentralDirectory());
    bool program = c.line[0] != '\0';
    EXPECT_EQ(ListingLines(),
              program ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    AuditCounters expected{};
    expected.files = expected.zip = 1;
    expected.*c.counter = 1;
    ExpectCounters(expected);
  }
}

TEST_F(ArchiveZip, EmptyOrForeignFilesNamedZipYieldNoMembers) {
  // In turn: no bytes at all, no signature, a local header signature cut after three bytes, and
  // the signature of an end record with nothing behind it.
  const std::string contents[] = {"", "Just a text file\r\n", "PK\x03", "PK\x05\x06"};
  for (const std::string& content : contents) {
    SetUp();
    ListTools(content);
    AuditCounters expected{};
    expected.files = expected.zip = 1;
    ExpectCounters(expected);
    EXPECT_EQ(Listing(), "");
    EXPECT_EQ(sim::pc.openFiles, 1);
  }
}

TEST_F(ArchiveZip, SkipsExtraFieldsOfAnyLength) {
  // 65535 is the most the 16-bit length field can hold. With 300, the second header lies at 30 + 9
  // + 300 + 23528 = 23867.
  for (size_t length : {size_t{0}, size_t{1}, size_t{300}, size_t{65535}}) {
    SetUp();
    std::string extra(length, '\x01');
    ListTools(ZipLocal("SETUP.EXE", 23528, 23528, extra) + std::string(23528, 'd') +
              ZipMember("INSTALL.BAT", 120) + ZipCentralDirectory());
    EXPECT_EQ(ListingLines(), (std::vector<std::string>{kSetupLine, kInstallLine})) << length;
  }
}

// Sizes given after the data (flag bit 3) are unknown at the header, and
// this end record names an empty directory before the data: the member is
// listed with size 0 and the walk ends in its data.
TEST_F(ArchiveZip, StreamedMemberWithAnEmptyDirectoryEndsTheWalk) {
  // This descriptor is well formed, its 120 is its true distance from the data's start, and a
  // header follows it. The size is still listed as 0, because an end record is present and the
  // descriptor is then not searched for.
  std::string descriptor = "PK\x07\x08";
  Put32(descriptor, 0x12345678);
  Put32(descriptor, 120);
  Put32(descriptor, 120);
  ListTools(ZipLocal("SETUP.EXE", 0, 0, "", 0x0008, 8) + std::string(120, 'd') + descriptor +
            ZipMember("INSTALL.BAT", 120) + ZipCentralDirectory());
  EXPECT_EQ(ListingLines(),
            (std::vector<std::string>{
                "SETUP    EXE        0  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP"}));
  EXPECT_EQ(MembersCounted(), 1);
  EXPECT_EQ(sim::pc.openFiles, 1);
}

TEST_F(ArchiveZip, StoredAndEncryptedMembersAreListedAlike) {
  // Flag bit 0 marks encryption. The 20000 packed bytes lead to the next header, while the listing
  // shows the unpacked 23528.
  ListTools(ZipLocal("SETUP.EXE", 20000, 23528, "", 0x0001, 8) + std::string(20000, 'e') +
            ZipLocal("INSTALL.BAT", 120, 120, "", 0, 0) + std::string(120, 'd') +
            ZipCentralDirectory());
  EXPECT_EQ(ListingLines(), (std::vector<std::string>{kSetupLine, kInstallLine}));
}

// The uncompressed size comes first. A separate flag, not a nonzero second value, decides whether
// the second is written, so a size of 0 can be written too.
std::string Sizes64(uint64_t first, uint64_t second = 0, bool both = false) {
  std::string bytes;
  Put64(bytes, first);
  if (both) Put64(bytes, second);
  return bytes;
}

// FFFFFFFFh sizes stand in the ZIP64 record; the true compressed size is
// what leads to the next header.
TEST_F(ArchiveZip, Zip64SizesComeFromTheExtendedRecord) {
  std::string timestamp;  // another extra block before the record
  Put16(timestamp, 0x5455);
  Put16(timestamp, 5);
  timestamp += std::string(5, 't');
  struct Case {
    const char* what;
    uint32_t compressed, uncompressed;
    std::string extra;
    const char* size;
  };
  // The record holds only the sizes whose header field is the marker, so in "compressed only" its
  // first value is the compressed size. The size column is 8 wide: 70000 is padded, while
  // 5000000000 takes 10 places and pushes the rest right.
  const Case cases[] = {
      {"both sizes", kZip64Marker, kZip64Marker, Zip64Extra(Sizes64(5000000000ull, 40, true)),
       "5000000000"},
      {"uncompressed only", 40, kZip64Marker, Zip64Extra(Sizes64(5000000000ull)), "5000000000"},
      {"compressed only", kZip64Marker, 70000, Zip64Extra(Sizes64(40)), "   70000"},
      {"behind another block", kZip64Marker, kZip64Marker,
       timestamp + Zip64Extra(Sizes64(5000000000ull, 40, true)), "5000000000"},
  };
  for (const Case& c : cases) {
    SetUp();
    ListTools(ZipLocal("BIG.EXE", c.compressed, c.uncompressed, c.extra) + std::string(40, 'd') +
              ZipMember("INSTALL.BAT", 120) + ZipCentralDirectory());
    EXPECT_EQ(ListingLines(),
              (std::vector<std::string>{std::string("BIG      EXE ") + c.size +
                                            "  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP",
                                        kInstallLine}))
        << c.what;
  }
}

TEST_F(ArchiveZip, Zip64MarkerWithoutARecordEndsTheWalkAfterTheMember) {
  std::string shortRecord = Zip64Extra(Sizes64(5000000000ull));
  // No block; a block whose length, read from the x's, runs past the 20 bytes; a record with one
  // size where two are needed; a record cut inside its own 4-byte head.
  const std::string extras[] = {"", std::string(20, 'x'), shortRecord, shortRecord.substr(0, 3)};
  for (const std::string& extra : extras) {
    SetUp();
    ListTools(ZipLocal("BIG.EXE", kZip64Marker, kZip64Marker, extra) + std::string(40, 'd') +
              ZipMember("INSTALL.BAT", 120) + ZipCentralDirectory());
    // The marker itself is listed as a number, even for the record that does hold the first size,
    // 5000000000: a record too short for both is not used in part.
    EXPECT_EQ(ListingLines(),
              (std::vector<std::string>{
                  "BIG      EXE 4294967295  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP"}));
    EXPECT_EQ(MembersCounted(), 1);
    EXPECT_EQ(sim::pc.openFiles, 1);
  }
}

TEST_F(ArchiveZip, LongestStoredNameIsCutForTheListingAndSkippedInFull) {
  // With ".EXE" the name has 65535 characters, the limit of its 16-bit length field.
  std::string longPath(65531, 'N');
  ListTools(ZipMember(longPath + ".EXE", 23528) + ZipMember("INSTALL.BAT", 120) +
            ZipCentralDirectory());
  std::string cut(79, 'N');
  EXPECT_EQ(
      ListingLines(),
      (std::vector<std::string>{
          cut + " EXE    23528  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP", kInstallLine}));
  // The window cuts the whole text at 79 columns, not the name: after the 22 of "C:\UTIL\TOOLS.ZIP
  // --> " only 57 N's remain and the extension is lost.
  ExpectWindowEndsWith(
      {("C:\\UTIL\\TOOLS.ZIP --> " + cut).substr(0, 79), "C:\\UTIL\\TOOLS.ZIP --> INSTALL.BAT"});
}

// A name cannot forge listing lines or pages, nor reach the terminal as
// control codes; it is still classified as stored.
TEST_F(ArchiveZip, ControlCharactersInNamesShowAsQuestionMarks) {
  // Each control character becomes one question mark, so lengths and columns stay as they were;
  // printable parts of an escape sequence, such as "[2J", remain.
  ListTools(ZipMember("EVIL\r\n\fX.EXE", 10) + ZipMember("\x1B[2J\x7F.COM", 10) +
            ZipMember("TAB\t.TXT", 10) + ZipCentralDirectory());
  EXPECT_EQ(ListingLines(),
            (std::vector<std::string>{
                "EVIL???X EXE       10  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP",
                "?[2J?    COM       10  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP"}));
  ExpectWindowEndsWith({"C:\\UTIL\\TOOLS.ZIP --> EVIL???X.EXE", "C:\\UTIL\\TOOLS.ZIP --> ?[2J?.COM",
                        "C:\\UTIL\\TOOLS.ZIP --> TAB?.TXT"});
  EXPECT_EQ(runTotals.archiveExe, 1);
  EXPECT_EQ(runTotals.archiveCom, 1);
  EXPECT_EQ(runTotals.archiveOthers, 1);
}

}  // namespace
