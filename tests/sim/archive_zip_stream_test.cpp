// Streamed ZIP members (flag bit 3, a compressed size of 0 in the local
// header): their sizes come from the central directory, or from the data
// descriptor when the directory is missing; what lies ends the walk.
#include <functional>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "zip_stream_bytes.h"

namespace {

using namespace zip_stream_bytes;

constexpr char kSetupLine[] =
    "SETUP    EXE    23528  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP";
constexpr char kSetupLineSizeZero[] =
    "SETUP    EXE        0  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP";
constexpr char kInstallLine[] =
    "INSTALL  BAT      120  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP";
constexpr char kEditLine[] =
    "EDIT     COM      900  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP";

using Lines = std::vector<std::string>;

struct Row {
  const char* what;
  std::string bytes;
  Lines lines;
};

class ArchiveZipStream : public ArchiveTest {
 protected:
  void ExpectRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      SetUp();
      PutArchive("TOOLS.ZIP", row.bytes);
      ListArchiveMembers(*ArchiveFormatOf("ZIP"), "C:\\UTIL\\", "TOOLS", "ZIP");
      EXPECT_EQ(ListingLines(), row.lines) << row.what;
      EXPECT_EQ(static_cast<int32_t>(ListingLines().size()),
                runTotals.archiveExe + runTotals.archiveBat + runTotals.archiveCom)
          << row.what;
      EXPECT_EQ(sim::pc.openFiles, 1) << row.what;
    }
  }
};

// SETUP.EXE streamed (100 bytes of data, 23,528 unpacked), then INSTALL.BAT.
StreamZip Tools(Descriptor form = Descriptor::kSigned) {
  StreamZip zip;
  zip.Streamed("SETUP.EXE", 100, 23528, form).Plain("INSTALL.BAT", 120);
  return zip;
}

TEST_F(ArchiveZipStream, DirectoryGivesTheSizesAndTheWalkGoesOn) {
  StreamZip several;
  several.Plain("README.TXT", 30)
      .Streamed("SETUP.EXE", 100, 23528)
      .Streamed("EMPTY.TXT", 0, 0)
      .Streamed("EDIT.COM", 0, 900, Descriptor::kUnsigned)
      .Plain("INSTALL.BAT", 120);
  ExpectRows({
      {"signed descriptor", Tools().Whole(), {kSetupLine, kInstallLine}},
      {"unsigned descriptor", Tools(Descriptor::kUnsigned).Whole(), {kSetupLine, kInstallLine}},
      {"ZIP64 member and descriptor",
       Tools(Descriptor::kSigned64).Whole(),
       {kSetupLine, kInstallLine}},
      {"no descriptor", Tools(Descriptor::kNone).Whole(), {kSetupLine, kInstallLine}},
      {"ZIP64 end records", Tools().WholeZip64(), {kSetupLine, kInstallLine}},
      {"comment on the end record",
       Tools().Whole(std::string(300, 'c') + "PK\x05\x06"),
       {kSetupLine, kInstallLine}},
      {"members of every kind in turn", several.Whole(), {kSetupLine, kEditLine, kInstallLine}},
      {"streamed member last", StreamZip().Streamed("SETUP.EXE", 100, 23528).Whole(), {kSetupLine}},
  });
}

// A directory that cannot describe the archive ends the walk at the
// streamed member, listed as its local header shows it.
TEST_F(ArchiveZipStream, LyingDirectoryEndsTheWalkAtTheStreamedMember) {
  StreamZip zip = Tools();
  std::string local = zip.local;
  std::string central = zip.Central();
  size_t start = zip.DirectoryStart();
  auto with = [](StreamZip changed, const std::function<void(StreamZip&)>& change) {
    change(changed);
    return changed.Whole();
  };
  std::string badEntry = central;
  badEntry[1] = 'X';
  std::string longName = central;
  longName[28] = '\xFF';          // the first entry's name runs past the directory
  std::string markers = central;  // ZIP64 sizes without their record
  for (size_t at : {20, 24}) markers.replace(at, 4, "\xFF\xFF\xFF\xFF");
  StreamZip edit;
  edit.Plain("EDIT.COM", 900).Streamed("SETUP.EXE", 100, 23528);
  ExpectRows({
      {"directory offset past the end",
       local + central + StreamZip::End(5000, central.size(), 2),
       {kSetupLineSizeZero}},
      {"directory size past its end record",
       local + central + StreamZip::End(start, 5000, 2),
       {kSetupLineSizeZero}},
      {"directory before the member's data",
       local + central + StreamZip::End(0, 0, 2),
       {kSetupLineSizeZero}},
      {"compressed size past the directory",
       with(zip, [](StreamZip& z) { z.entries[0].compressed = 4000; }),
       {kSetupLineSizeZero}},
      {"compressed size short of the descriptor",
       with(zip, [](StreamZip& z) { z.entries[0].compressed = 99; }),
       {kSetupLineSizeZero}},
      {"uncompressed size the descriptor does not repeat",
       with(zip, [](StreamZip& z) { z.entries[0].uncompressed = 1; }),
       {kSetupLineSizeZero}},
      {"another name",
       with(zip, [](StreamZip& z) { z.entries[0].name = "SETUP.COM"; }),
       {kSetupLineSizeZero}},
      {"entry pointing back at an earlier header",
       with(edit, [](StreamZip& z) { z.entries[1].offset = 0; }),
       {kEditLine, kSetupLineSizeZero}},
      {"no entry at the member's offset",
       with(zip, [](StreamZip& z) { z.entries[0].offset = 1; }),
       {kSetupLineSizeZero}},
      {"damaged entry",
       local + badEntry + StreamZip::End(start, central.size(), 2),
       {kSetupLineSizeZero}},
      {"entry running past the directory",
       local + longName + StreamZip::End(start, central.size(), 2),
       {kSetupLineSizeZero}},
      {"ZIP64 markers without their record",
       local + markers + StreamZip::End(start, markers.size(), 2),
       {kSetupLineSizeZero}},
      {"ZIP64 locator past the end",
       local + central + StreamZip::Zip64End(start, central.size(), 2, 90000) +
           StreamZip::End(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF),
       {kSetupLineSizeZero}},
      {"ZIP64 end record without its signature",
       local + central +
           StreamZip::Zip64End(start, central.size(), 2, local.size() + central.size(),
                               "PK\x06\x05") +
           StreamZip::End(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF),
       {kSetupLineSizeZero}},
  });
}

// Without an end record at the end of the file (a stream cut short), or
// with one that names no ZIP64 end record for its markers, the
// descriptor is searched for behind the data: the first whose compressed
// size is its distance from the data's start and that a header follows.
TEST_F(ArchiveZipStream, CutStreamTakesTheSizesFromTheDescriptor) {
  auto cut = [](const StreamZip& zip) { return zip.local + zip.Central().substr(0, 30); };
  StreamZip decoy;  // a signature inside the data at another distance
  decoy.Streamed("SETUP.EXE", 100, 23528).Plain("INSTALL.BAT", 120);
  decoy.local.replace(30 + 9 + 10, 16, DescriptorBytes(Descriptor::kSigned, 1, 5, 5));
  StreamZip lying = Tools();  // a descriptor that gives another size
  lying.local.replace(30 + 9 + 100 + 8, 4, std::string("\x63\0\0\0", 4));
  StreamZip unfollowed = Tools();  // right distance, but data behind it
  unfollowed.local.replace(30 + 9 + 100 + 16, 4, "data");
  auto sized = [](uint32_t compressed) {
    StreamZip zip;
    zip.Streamed("SETUP.EXE", compressed, 23528).Plain("INSTALL.BAT", 120);
    return zip.local;
  };
  const std::string tools = Tools().local;
  ExpectRows({
      {"signed", cut(Tools()), {kSetupLine, kInstallLine}},
      {"unsigned", cut(Tools(Descriptor::kUnsigned)), {kSetupLine, kInstallLine}},
      {"signed with 64-bit sizes", cut(Tools(Descriptor::kSigned64)), {kSetupLine, kInstallLine}},
      {"no directory at all", tools, {kSetupLine, kInstallLine}},
      {"ZIP64 markers in the end record without ZIP64 end records",
       Tools().local + Tools().Central() + StreamZip::End(0xFFFFFFFF, Tools().DirectorySize(), 2),
       {kSetupLine, kInstallLine}},
      {"signature inside the data", cut(decoy), {kSetupLine, kInstallLine}},
      {"descriptor across a window's end", sized(73700), {kSetupLine, kInstallLine}},
      {"descriptor across a window's end, later", sized(73710), {kSetupLine, kInstallLine}},
      {"data over several windows", sized(200000), {kSetupLine, kInstallLine}},
      {"cut right behind the descriptor", tools.substr(0, 30 + 9 + 100 + 16), {kSetupLine}},
      {"cut inside the next signature", tools.substr(0, 30 + 9 + 100 + 18), {kSetupLine}},
      {"cut inside the descriptor", tools.substr(0, 30 + 9 + 100 + 15), {kSetupLineSizeZero}},
      {"descriptor with another size", cut(lying), {kSetupLineSizeZero}},
      {"descriptor without a header behind it", cut(unfollowed), {kSetupLineSizeZero}},
      {"no descriptor", cut(Tools(Descriptor::kNone)), {kSetupLineSizeZero}},
  });
}

// An archive without streamed members is read as before: the walk ends at
// the directory's signature, whatever the end record says.
TEST_F(ArchiveZipStream, ArchivesWithoutStreamedMembersNeverReadTheDirectory) {
  StreamZip plain;
  plain.Plain("SETUP.EXE", 23528).Plain("INSTALL.BAT", 120);
  std::string lying = plain.local + plain.Central() + StreamZip::End(90000, 90000, 7);
  for (const std::string& bytes : {plain.Whole(), plain.WholeZip64(), lying}) {
    SetUp();
    PutArchive("TOOLS.ZIP", bytes);
    ListArchiveMembers(*ArchiveFormatOf("ZIP"), "C:\\UTIL\\", "TOOLS", "ZIP");
    EXPECT_EQ(ListingLines(), (Lines{kSetupLine, kInstallLine}));
    EXPECT_EQ(sim::pc.farthestRead, plain.DirectoryStart() + 4);
  }
}

// Flag bit 3 with the sizes also in the local header: the walk follows the
// header's sizes and steps over the descriptor that repeats them, in any of
// its four forms, or goes on at once when a header follows the data.
TEST_F(ArchiveZipStream, SizedMemberWithFlagBitThreeIsFollowedPastItsDescriptor) {
  auto tools = [](Descriptor form) {
    StreamZip zip;
    zip.Sized("SETUP.EXE", 100, 23528, form).Plain("INSTALL.BAT", 120);
    return zip;
  };
  const std::string signed_ = tools(Descriptor::kSigned).local;
  const size_t descriptorAt = 30 + 9 + 100;
  std::string otherSize = signed_;  // the descriptor's uncompressed size
  otherSize.replace(descriptorAt + 12, 4, std::string("\x01\0\0\0", 4));
  std::string unfollowed = signed_;  // right sizes, but data behind them
  unfollowed.replace(descriptorAt + 16, 4, "data");
  StreamZip last;
  last.Plain("INSTALL.BAT", 120).Sized("SETUP.EXE", 100, 23528);
  StreamZip several;
  several.Sized("SETUP.EXE", 100, 23528, Descriptor::kUnsigned)
      .Sized("EDIT.COM", 900, 900)
      .Sized("INSTALL.BAT", 120, 120, Descriptor::kSigned64);
  ExpectRows({
      {"signed descriptor", signed_, {kSetupLine, kInstallLine}},
      {"unsigned descriptor", tools(Descriptor::kUnsigned).local, {kSetupLine, kInstallLine}},
      {"signed, 64-bit sizes", tools(Descriptor::kSigned64).local, {kSetupLine, kInstallLine}},
      {"unsigned, 64-bit sizes", tools(Descriptor::kUnsigned64).local, {kSetupLine, kInstallLine}},
      {"no descriptor", tools(Descriptor::kNone).local, {kSetupLine, kInstallLine}},
      {"several in turn, then the directory",
       several.Whole(),
       {kSetupLine, kEditLine, kInstallLine}},
      {"last, the file ending behind its descriptor", last.local, {kInstallLine, kSetupLine}},
      {"descriptor with another size", otherSize, {kSetupLine}},
      {"descriptor without a header behind it", unfollowed, {kSetupLine}},
  });
}

}  // namespace

namespace {

// A central directory that cannot be read is a fault, named once however
// many of the reads that look for the streamed member's sizes meet it (the
// directory's, then the descriptor's, whose window reaches the fault too);
// the member is listed as its local header shows it.
TEST_F(ArchiveZipStream, DirectoryThatCannotBeReadNamesTheArchiveOnce) {
  StreamZip zip = Tools();
  sim::Node& archive = PutArchive("TOOLS.ZIP", zip.Whole());
  archive.readFaultAt = static_cast<int64_t>(zip.DirectoryStart() + 2);
  ListArchiveMembers(*ArchiveFormatOf("ZIP"), "C:\\UTIL\\", "TOOLS", "ZIP");
  EXPECT_EQ(ListingLines(), (Lines{kSetupLineSizeZero}));
  EXPECT_EQ(sim::pc.errorStream, "talvikon: C:\\UTIL\\TOOLS.ZIP: Input/output error\n");
  EXPECT_EQ(sim::pc.openFiles, 1);
}

}  // namespace
