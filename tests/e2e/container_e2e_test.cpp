// Audits through the terminal of disks held in VHD, VHDX, VMDK, QCOW and
// E01 containers made by qemu-img and ewfacquire from one raw partitioned
// disk: each listing equals the raw image's listing byte for byte (header
// dates and the snapshot time masked); a container that cannot be read is
// named in the drive map's warning; a diskette series may name containers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "batch_process.h"
#include "common/skip.h"
#include "e2e_support.h"

namespace {

using test::HaveTool;

// The library that reads a kind of container when the program was built
// without it; nullptr when it was built with it.
const char* MissingLibrary(const std::string& kind) {
  const char* library = kind == "VHD" || kind == "VHDX" ? "libvhdi"
                        : kind == "VMDK"                ? "libvmdk"
                        : kind == "QCOW"                ? "libqcow"
                                                        : "libewf";
  const std::string built = TALVIKON_CONTAINER_LIBRARIES;  // e.g. " libvhdi libqcow"
  return built.find(std::string(" ") + library) == std::string::npos ? library : nullptr;
}

// The header dates and the time of the snapshot are the run's own.
std::string Masked(std::string listing) {
  listing = std::regex_replace(listing, std::regex(R"(\r\n \d\d/\d\d/\d\d )"), "\r\n DD/MM/YY ");
  return std::regex_replace(listing, std::regex(R"(Snapshot taken: \d\d:\d\d:\d\d \d\d/\d\d/\d\d)"),
                            "Snapshot taken: <time>");
}

class ContainerE2e : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* tool : {"sfdisk", "mkfs.fat", "mcopy", "mformat", "qemu-img", "zip"}) {
      if (!HaveTool(tool)) missing += std::string(" ") + tool;
    }
    if (!missing.empty()) return;
    dir = new e2e::TempDir;
    // One FAT16 partition: programs in two directories, a ZIP with a
    // program member, a hidden program, and 3 MB of random bytes so that an
    // E01 set of 1 MiB segments has three.
    ASSERT_TRUE(Shell(
        "mkdir -p tree/DOS && printf 'MZ tool' > tree/TOOL.EXE && printf 'MZ fmt' > "
        "tree/DOS/FORMAT.COM && printf '@echo' > tree/DOS/RUN.BAT && printf 'MZ' > PLAY.EXE && "
        "zip -q -X tree/GAMES.ZIP PLAY.EXE && printf 'MZ' > tree/HIDDEN.EXE && "
        "head -c 3000000 /dev/urandom > tree/RANDOM.DAT && touch -d '1994-05-06 07:08' tree/* "
        "tree/DOS/* && truncate -s 8M disk.img && echo 'start=2048, type=6' | sfdisk -q disk.img "
        "&& mkfs.fat -F 16 -s 2 -n CONTAINED --offset 2048 disk.img 7168 && mcopy -s -m -i "
        "disk.img@@1048576 tree/* ::/ && mattrib -i disk.img@@1048576 +h ::/HIDDEN.EXE"));
    ASSERT_TRUE(
        Shell("mformat -i floppy.img -C -f 1440 -v FLOPPY :: && mcopy -m -i floppy.img "
              "tree/DOS/FORMAT.COM ::/ && qemu-img convert -O vpc floppy.img floppy.vhd && "
              "qemu-img convert -O qcow2 floppy.img floppy.qcow2"));
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  void SetUp() override {
    if (!missing.empty()) SKIP_OR_FAIL("missing tools:" << missing);
  }
  static bool Shell(const std::string& command) {
    return e2e::ShellInUtc(dir->path(), command, true);
  }
  // The listing of an audit of every local hard disk with archives exploded,
  // the drives as given.
  static std::string Audit(const std::string& drives, const std::string& listing,
                           std::vector<std::string> wrapper = {}) {
    e2e::Launch launch;
    launch.drives = drives;
    launch.workingDirectory = dir->path();
    launch.wrapper = std::move(wrapper);
    auto screen = e2e::StartTalvikon(launch);
    e2e::Answers answers;
    answers.displayMode = "N";
    answers.explode = "Y";
    answers.outputName = listing;
    EXPECT_TRUE(e2e::AnswerPrompts(*screen, answers, 60000)) << drives;
    screen->type("N");
    EXPECT_EQ(screen->waitExit(10000), 0) << drives;
    return dir->read(listing);
  }

  // The first rows of the screen: the drive map's warnings for a C: of
  // the tree and the given entries, one row each.
  static std::vector<std::string> MapWarnings(const std::string& entries, int count,
                                              std::vector<std::string> wrapper = {}) {
    e2e::Launch launch;
    launch.wrapper = std::move(wrapper);
    launch.cols = 250;  // each warning on one row
    launch.drives = "C=" + dir->path() + "/tree;" + entries;
    launch.workingDirectory = dir->path();
    auto screen = e2e::StartTalvikon(launch);
    EXPECT_TRUE(screen->waitForText(e2e::kDrivePrompt) && screen->settle());
    screen->signal(SIGINT);
    EXPECT_EQ(screen->waitExit(5000), 128 + SIGINT);
    std::vector<std::string> rows;
    for (int row = 0; row < count; ++row) {
      std::string text = screen->row(row);
      text.erase(text.find_last_not_of(' ') + 1);
      rows.push_back(text);
    }
    EXPECT_EQ(screen->row(count), e2e::Row("", 250)) << "no more warnings";
    return rows;
  }

  static e2e::TempDir* dir;
  static std::string missing;
};
e2e::TempDir* ContainerE2e::dir = nullptr;
std::string ContainerE2e::missing;

TEST_F(ContainerE2e, EveryContainerIsAuditedAsTheRawImageItHolds) {
  const std::string raw = Audit("C=" + (*dir / "disk.img"), "RAW.TK!");
  ASSERT_NE(raw.find("TOOL     EXE"), std::string::npos) << raw;
  ASSERT_NE(raw.find("PLAY     EXE"), std::string::npos) << "the archive was exploded";
  struct Conversion {
    const char* name;
    const char* kind;  // as the warning names it
    std::string command;
  };
  const Conversion conversions[] = {
      {"disk.vhd", "VHD", "qemu-img convert -O vpc -o force_size=on disk.img disk.vhd"},
      {"disk.vhdx", "VHDX", "qemu-img convert -O vhdx disk.img disk.vhdx"},
      {"disk.vmdk", "VMDK", "qemu-img convert -O vmdk disk.img disk.vmdk"},
      {"stream.vmdk", "VMDK",
       "qemu-img convert -O vmdk -o subformat=streamOptimized disk.img stream.vmdk"},
      {"disk.qcow2", "QCOW", "qemu-img convert -c -O qcow2 disk.img disk.qcow2"},
      {"set/disk.E01", "EWF",
       HaveTool("ewfacquire") ? "mkdir -p set && ewfacquire -u -q -S 1MiB -t set/disk disk.img"
                              : ""},
  };
  for (const Conversion& c : conversions) {
    SCOPED_TRACE(c.name);
    if (c.command.empty()) {
      WARN_OR_FAIL("ewfacquire missing: no E01 set made");
      continue;
    }
    ASSERT_TRUE(Shell(c.command));
    const std::string path = *dir / c.name;
    if (const char* library = MissingLibrary(c.kind)) {
      EXPECT_EQ(MapWarnings("D=" + path, 1),
                std::vector<std::string>{"TALVIKON_DRIVES: warning: entry \"D=" + path + "\": \"" +
                                         path + "\": " + c.kind + " image, but this build has no " +
                                         library + " to read it; drive D: is invalid"});
      continue;
    }
    std::filesystem::remove(*dir / "CONTAIN.TK!");  // no question about replacing it
    std::string listing = Audit("C=" + path, "CONTAIN.TK!");
    EXPECT_EQ(Masked(listing), Masked(raw));
  }
}

// A QCOW version 1 header with clusters of one byte and one compressed
// cluster, on which libqcow follows a null pointer.
std::string QcowThatCrashesItsLibrary() {
  std::string file(8192, '\0');
  file.replace(0, 8, std::string("QFI\xfb\0\0\0\x01", 8));
  file[0x1d] = 0x01;                       // 64 KiB disk
  file[0x21] = 0x09;                       // cluster bits 0, L2 bits 9
  file[0x2f] = 0x30;                       // L1 table at 30h
  file[0x36] = 0x10;                       // L1[0]: L2 table at 1000h
  file[0x1028] = static_cast<char>(0x80);  // L2[5]: a compressed cluster
  file[0x102e] = 0x08;
  return file;
}

TEST_F(ContainerE2e, ContainersCutShortMissingASegmentOrCrashingTheirLibraryAreNamedInWarnings) {
  if (!HaveTool("ewfacquire")) SKIP_OR_FAIL("ewfacquire missing");
  for (const char* kind : {"VHD", "VMDK", "QCOW", "EWF"}) {
    if (MissingLibrary(kind)) SKIP_WITHOUT_LIBRARY("the library for " << kind);
  }
  ASSERT_TRUE(
      Shell("mkdir -p gap && ewfacquire -u -q -S 1MiB -t gap/disk disk.img && rm gap/disk.E02 && "
            "qemu-img convert -O vpc disk.img cut.vhd && truncate -s 300000 cut.vhd && "
            "qemu-img convert -O vmdk disk.img cut.vmdk && truncate -s 70000 cut.vmdk && "
            "qemu-img convert -O qcow2 disk.img cut.qcow2 && truncate -s 100000 cut.qcow2"));
  struct Expect {
    char letter;
    const char* name;
    std::string reason;  // after the file's name
  };
  const std::string first = *dir / "gap/disk.E01";
  const Expect expected[] = {
      {'D', "gap/disk.E01",
       "EWF image: the segment files after " + first + " are missing, or a segment is cut short"},
      {'E', "cut.vhd", "VHD image: unable to read from file IO handle (unsupported signature)"},
      {'F', "cut.vmdk", "VMDK image: unable to read buffer (unable to read grain data)"},
      {'G', "cut.qcow2",
       "QCOW image: unable to read from file IO handle (unable to read from handle)"},
      {'H', "crash.qcow", "QCOW image: the library crashed on this container (signal 11)"},
  };
  dir->write("crash.qcow", QcowThatCrashesItsLibrary());
  std::string map;
  std::vector<std::string> warnings;
  for (const Expect& e : expected) {
    const std::string entry = std::string(1, e.letter) + "=" + (*dir / e.name);
    map += (map.empty() ? "" : ";") + entry;
    warnings.push_back("TALVIKON_DRIVES: warning: entry \"" + entry + "\": \"" + (*dir / e.name) +
                       "\": " + e.reason + "; drive " + e.letter + ": is invalid");
  }
  EXPECT_EQ(MapWarnings(map, 5), warnings);
}

// What a command prints on its standard output.
std::string CommandOutput(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, got);
    ::pclose(pipe);
  }
  return text;
}

TEST(ContainerReaderE2e, OnlyTheReaderLoadsTheContainerLibraries) {
  const std::string program = CommandOutput(std::string("ldd '") + TALVIKON_BINARY + "'");
  ASSERT_NE(program.find("libc.so"), std::string::npos) << program;
  for (const char* library : {"libvhdi", "libvmdk", "libqcow", "libewf", "libbfio"})
    EXPECT_EQ(program.find(library), std::string::npos) << program;
  if (!*TALVIKON_READER) SKIP_WITHOUT_LIBRARY("any container library");
  const std::string reader = CommandOutput(std::string("ldd '") + TALVIKON_READER + "'");
  std::istringstream built(TALVIKON_CONTAINER_LIBRARIES);
  for (std::string library; built >> library;)
    EXPECT_NE(reader.find(library + ".so"), std::string::npos) << reader;
  // Started by hand, it says what it is for.
  EXPECT_EQ(CommandOutput(std::string("'") + TALVIKON_READER + "' 2>&1; echo \"status $?\""),
            "talvikon-reader: talvikon starts this program to read a disk image container; it "
            "is not run by hand\nstatus 2\n");
}

// What only some runs need is opened when a run needs it: SQLite for
// --known, libcrypto for --hash, libmount and libblkid for the mount table.
TEST(ContainerReaderE2e, TheProgramLinksNoLibraryThatOnlySomeRunsNeed) {
  const std::string program = CommandOutput(std::string("ldd '") + TALVIKON_BINARY + "'");
  ASSERT_NE(program.find("libc.so"), std::string::npos) << program;
  for (const char* library : {"libsqlite3", "libcrypto", "libmount", "libblkid"})
    EXPECT_EQ(program.find(library), std::string::npos) << program;
}

TEST_F(ContainerE2e, AProgramWithoutItsReaderNamesTheReaderItLacks) {
  if (MissingLibrary("QCOW")) SKIP_WITHOUT_LIBRARY("libqcow");
  std::filesystem::create_directories(*dir / "alone/bin");
  const std::string alone = *dir / "alone/bin/talvikon";
  std::filesystem::copy_file(TALVIKON_BINARY, alone,
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(Shell("qemu-img convert -O qcow2 disk.img alone.qcow2"));
  const std::string path = *dir / "alone.qcow2";
  e2e::BatchLaunch launch;
  launch.workingDirectory = dir->path();
  launch.wrapper = {"sh", "-c", "exec '" + alone + "' \"$@\""};  // the build's program is $0
  launch.arguments = {"--batch", "--drives", "C=" + path, "--id", "ALONE", "--output", "ALONE.TK!"};
  e2e::BatchOutcome outcome = e2e::RunBatch(launch);
  const std::string warning =
      "talvikon: option '--drives': warning: entry \"C=" + path + "\": \"" + path +
      "\": QCOW image: no reader process (neither " + (*dir / "alone/bin/talvikon-reader") +
      " nor " + (*dir / "alone/lib/talvikon/talvikon-reader") + " can be run); drive C: is invalid";
  EXPECT_EQ(outcome.err.substr(0, outcome.err.find('\n')), warning) << outcome.err;
  // Where the package puts the reader, the same program reads the container.
  std::filesystem::create_directories(*dir / "alone/lib/talvikon");
  std::filesystem::copy_file(TALVIKON_READER, *dir / "alone/lib/talvikon/talvikon-reader",
                             std::filesystem::copy_options::overwrite_existing);
  launch.arguments.back() = "FOUND.TK!";
  outcome = e2e::RunBatch(launch);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_NE(dir->read("FOUND.TK!").find("TOOL     EXE"), std::string::npos);
}

TEST_F(ContainerE2e, DisketteSeriesMayNameContainers) {
  if (MissingLibrary("VHD") || MissingLibrary("QCOW")) SKIP_WITHOUT_LIBRARY("libvhdi or libqcow");
  e2e::Launch launch;
  launch.drives = "C=" + dir->path() + "/tree";
  launch.workingDirectory = dir->path();
  launch.wrapper = {"sh", "-c", "exec \"$0\" floppy.vhd floppy.qcow2"};
  auto screen = e2e::StartTalvikon(launch);
  ASSERT_TRUE(e2e::WaitForDrivePrompt(*screen));
  screen->type("A\r\x7fN\r\rLAB PC\r\r");
  for (int disk = 1; disk <= 2; ++disk) {
    std::string place = "Place diskette #" + std::to_string(disk) + " in drive A:";
    ASSERT_TRUE(screen->waitForText(place) && screen->settle()) << disk;
    screen->type(" ");
    ASSERT_TRUE(screen->waitForText("Analyse another diskette") && screen->settle()) << disk;
    screen->type(disk == 1 ? "Y" : "N");
  }
  ASSERT_TRUE(e2e::WaitForPrompt(*screen, 24, e2e::kRunAgain, 10000));
  screen->type("N");
  EXPECT_EQ(screen->waitExit(10000), 0);
  std::string listing = dir->read("TALVIKON.TK!");
  size_t first = listing.find("FORMAT   COM");
  ASSERT_NE(first, std::string::npos) << listing;
  EXPECT_NE(listing.find("FORMAT   COM", first + 1), std::string::npos) << "on both diskettes";
}

}  // namespace
