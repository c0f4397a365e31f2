#include "archive/archive_entry.h"
#include "archive_fixture.h"

namespace {

using namespace archive_bytes;

using ArchiveMember = ArchiveTest;

// The three readers, with what it takes to build their archives: one
// member header, the bytes of a member's header that must be in the file
// for the member to count, and what follows the last member.
struct Reader {
  const char* extension;
  int32_t AuditCounters::*counter;
  std::string bytes;
  std::string (*local)(const std::string& name, uint32_t compressed, uint32_t uncompressed);
  size_t (*headerSize)(const std::string& name);
  std::string end;
};
std::string ZipHeader(const std::string& name, uint32_t compressed, uint32_t uncompressed) {
  return ZipLocal(name, compressed, uncompressed);
}
std::string ArcHeader(const std::string& name, uint32_t compressed, uint32_t uncompressed) {
  return ArcLocal(name, compressed, uncompressed);
}
size_t ZipHeaderSize(const std::string& name) { return 30 + name.size(); }  // with the name
size_t ArcHeaderSize(const std::string&) { return 29; }
const Reader kReaders[] = {
    {"ZIP", &AuditCounters::zip, ToolsZip(), ZipHeader, ZipHeaderSize, ZipCentralDirectory()},
    {"ARC", &AuditCounters::arc, EditArc(), ArcHeader, ArcHeaderSize, ArcEnd()},
    {"PAK", &AuditCounters::pak, EditArc(), ArcHeader, ArcHeaderSize, ArcEnd()},
};

// A stored member of the reader's kind: its header and size bytes of data.
std::string Member(const Reader& reader, const std::string& name, uint32_t size) {
  return reader.local(name, size, size) + std::string(size, 'd');
}

TEST_F(ArchiveMember, ExplodeOffCountsAndShowsTheArchiveWithoutOpeningIt) {
  for (const Reader& reader : kReaders) {
    SetUp();
    runOptions.explodeArchives[0] = 'N';
    std::string name = std::string("TOOLS.") + reader.extension;
    PutArchive(name, reader.bytes);
    ListArchiveMembers(*ArchiveFormatOf(reader.extension), "C:\\UTIL\\", "TOOLS", reader.extension);
    AuditCounters expected{};
    expected.files = 1;
    expected.*reader.counter = 1;
    ExpectCounters(expected);
    ExpectWindowEndsWith({"C:\\UTIL\\" + name});
    EXPECT_EQ(sim::pc.opened, std::vector<std::string>{"C:\\LISTING.TK!"});
    EXPECT_EQ(Listing(), "");
  }
}

// An archive that cannot be opened is counted and named with the host's
// reason; one that is gone since the walk found it is only counted.
TEST_F(ArchiveMember, ArchiveThatCannotBeOpenedIsCountedAndNamed) {
  sim::pc.hostRoots[2] = "/srv/c";
  const std::pair<int, std::string> cases[] = {
      {kDosErrAccessDenied, "Permission denied"},
      {kDosErrFileNotFound, ""},
  };
  for (const Reader& reader : kReaders) {
    for (const auto& [error, reason] : cases) {
      SCOPED_TRACE(std::string(reader.extension) + " error " + std::to_string(error));
      SetUp();
      sim::pc.hostRoots[2] = "/srv/c";
      std::string name = std::string("TOOLS.") + reader.extension;
      PutArchive(name, reader.bytes).openError = error;
      ListArchiveMembers(*ArchiveFormatOf(reader.extension), "C:\\UTIL\\", "TOOLS",
                         reader.extension);
      AuditCounters expected{};
      expected.files = 1;
      expected.*reader.counter = 1;
      ExpectCounters(expected);
      ExpectWindowEndsWith({"", "C:\\UTIL\\" + name});
      EXPECT_EQ(Listing(), "");
      EXPECT_EQ(sim::pc.openFiles, 1);
      EXPECT_EQ(sim::pc.openFiles, 1);
      EXPECT_EQ(sim::pc.errorStream, reason.empty()
                                         ? ""
                                         : "talvikon: C:\\UTIL\\" + name + " (/srv/c/UTIL/" + name +
                                               "): " + reason + "\n");
    }
  }
}

// A read that fails is no end of the archive: the members read before it
// are listed, and the archive is named once with the host's reason,
// however many reads fail after.
TEST_F(ArchiveMember, ReadFaultKeepsTheMembersBeforeAndNamesTheArchiveOnce) {
  for (const Reader& reader : kReaders) {
    std::string bytes = Member(reader, "SETUP.EXE", 30) + Member(reader, "INSTALL.BAT", 20) +
                        Member(reader, "EDIT.COM", 10) + reader.end;
    const size_t second = reader.local("SETUP.EXE", 30, 30).size() + 30;
    const struct {
      int64_t faultAt;
      std::vector<std::string> listed;
    } cases[] = {
        {0, {}},
        {static_cast<int64_t>(second + 3), {"SETUP    EXE       30"}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(reader.extension) + " fault at " + std::to_string(c.faultAt));
      SetUp();
      std::string name = std::string("TOOLS.") + reader.extension;
      sim::Node& archive = PutArchive(name, bytes);
      archive.readFaultAt = c.faultAt;
      archive.faultText = "Input/output error";
      ListArchiveMembers(*ArchiveFormatOf(reader.extension), "C:\\UTIL\\", "TOOLS",
                         reader.extension);
      std::vector<std::string> fixed;
      for (const std::string& line : ListingLines()) fixed.push_back(line.substr(0, 21));
      EXPECT_EQ(fixed, c.listed);
      EXPECT_EQ(MembersCounted(), static_cast<int32_t>(c.listed.size()));
      EXPECT_EQ(sim::pc.errorStream, "talvikon: C:\\UTIL\\" + name + ": Input/output error\n");
      EXPECT_EQ(sim::pc.openFiles, 1);
    }
  }
}

TEST_F(ArchiveMember, SizePastTheEndEndsTheWalkAfterTheMember) {
  for (const Reader& reader : kReaders) {
    SCOPED_TRACE(reader.extension);
    SetUp();
    std::string name = std::string("TOOLS.") + reader.extension;
    PutArchive(name, reader.local("SETUP.EXE", 1000000, 23528) + std::string(50, 'd') +
                         Member(reader, "INSTALL.BAT", 120) + reader.end);
    ListArchiveMembers(*ArchiveFormatOf(reader.extension), "C:\\UTIL\\", "TOOLS", reader.extension);
    EXPECT_EQ(ListingLines(),
              (std::vector<std::string>{
                  "SETUP    EXE    23528  15-03-90   1:10a  ????  >  C:\\UTIL\\" + name}));
    EXPECT_EQ(MembersCounted(), 1);
    EXPECT_EQ(sim::pc.openFiles, 1);
  }
}

// Cut at every length, the archive gives exactly the members whose header
// lies inside the cut, and is always closed.
TEST_F(ArchiveMember, EveryTruncationEndsCleanly) {
  const std::pair<std::string, uint32_t> members[] = {
      {"SETUP.EXE", 30}, {"README.TXT", 5}, {"INSTALL.BAT", 0}};
  for (const Reader& reader : kReaders) {
    SCOPED_TRACE(reader.extension);
    std::string whole;
    std::vector<size_t> headerEnds;
    for (const auto& [name, size] : members) {
      headerEnds.push_back(whole.size() + reader.headerSize(name));
      whole += Member(reader, name, size);
    }
    whole += reader.end;
    for (size_t length = 0; length <= whole.size(); ++length) {
      SetUp();
      PutArchive(std::string("TOOLS.") + reader.extension, whole.substr(0, length));
      ListArchiveMembers(*ArchiveFormatOf(reader.extension), "C:\\UTIL\\", "TOOLS",
                         reader.extension);
      int32_t seen = 0;
      for (size_t end : headerEnds) seen += end <= length ? 1 : 0;
      ASSERT_EQ(MembersCounted(), seen) << length;
      ASSERT_EQ(static_cast<int32_t>(ListingLines().size()),
                runTotals.archiveExe + runTotals.archiveBat)
          << length;
      ASSERT_EQ(sim::pc.openFiles, 1) << length;
      ASSERT_EQ(sim::pc.errorStream, "") << "an archive that ends is no fault: " << length;
    }
  }
}

// At 60 counted lines the member still fits; at 61 a page with headings
// comes first.
TEST_F(ArchiveMember, StartsANewPageOnlyWhenMoreThanSixtyLinesAreCounted) {
  listingReport.lineCount = 60;
  PutArchive("TOOLS.ZIP", ToolsZip());
  ListArchiveMembers(*ArchiveFormatOf("ZIP"), "C:\\UTIL\\", "TOOLS", "ZIP");
  std::vector<std::string> lines = ListingLines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "SETUP    EXE    23528  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP");
  EXPECT_EQ(lines[1][0], '\f');
  EXPECT_EQ(lines[7],
            "Program Name     Size    Date     Time   Attr     Directory Path(\\Archive)");
  EXPECT_EQ(lines[8],
            "------------  -------  --------  ------  ----     -------------------------->");
  EXPECT_EQ(lines[9], "INSTALL  BAT      120  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP");
  EXPECT_EQ(listingReport.lineCount, 9);
  EXPECT_EQ(listingReport.pageNumber, 2);
}

// A write that fails anywhere in a MemberLine ends the program with the
// fatal error report, the listing cut back to the end of the member line
// before.
TEST_F(ArchiveMember, AFailedWriteEndsTheProgramAtTheLineBefore) {
  const std::string first =
      "SETUP    EXE    23528  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP\r\n";
  const std::string fixed = "INSTALL  BAT      120  15-03-90   1:10a  ????  ";
  const std::string location = ">  C:\\UTIL\\TOOLS.ZIP";
  const size_t into[] = {10, fixed.size(), fixed.size() + location.size() + 1};
  for (size_t taken : into) {
    SCOPED_TRACE(taken);
    SetUp();
    PutArchive("TOOLS.ZIP", ToolsZip());
    sim::pc.writeFault = {static_cast<long>(first.size() + taken), kDosErrDiskFull};
    int status = -1;
    try {
      ListArchiveMembers(*ArchiveFormatOf("ZIP"), "C:\\UTIL\\", "TOOLS", "ZIP");
      FlushListingAndCsv();  // as the next page or the close does
    } catch (const sim::ProgramExit& exit) {
      status = exit.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Listing(), first);
    EXPECT_EQ(sim::pc.console,
              "Error detected in program\n\nSystem Error Information:\n   Error no : 39\n"
              "   Error msg: errnum = 39\n\nProgram Aborting\n");
    EXPECT_EQ(runTotals.archiveBat, 1);
  }
}

// The arrow text of a deep archive is cut to a line; the window shows its
// first 76 characters.
TEST_F(ArchiveMember, LongArrowTextStaysInsideItsLine) {
  std::string path = "C:\\" + std::string(70, 'P') + "\\";
  std::string fullName = path + "TOOLS.ZIP";
  ArchiveBeingRead archive{};
  archive.format = ArchiveFormatOf("ZIP");
  archive.found = {path.c_str(), "TOOLS", "ZIP", fullName.c_str()};
  RecordArchiveMember(archive, {"SETUP.EXE", 1, kDate, kTime, false, 0});
  ExpectWindowEndsWith({path + "TOOLS.ZIP --> SETUP.EXE"});
  EXPECT_EQ(ListingLines(), (std::vector<std::string>{"SETUP    EXE        1  15-03-90   1:10a  "
                                                      "????  >  " +
                                                      path + "TOOLS.ZIP"}));
}

}  // namespace
