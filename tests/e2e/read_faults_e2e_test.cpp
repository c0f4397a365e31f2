// Reads that fail as a failing disk makes them fail, preloaded into the
// built program (read_fault_shim.c): a host directory whose reading fails
// part-way, archives, a raw image and a container whose reads fail from a
// point on, and a container reader that dies. Each part is named once on
// standard error with the host's reason, what was read before stays
// listed, and the run ends with status 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "batch_support.h"
#include "common/skip.h"
#include "e2e_support.h"

namespace {

struct Outcome {
  int status = -1;
  std::string err;      // standard error
  std::string listing;  // LIST.TK!
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// A run without the screen of drive C: (the map given), in work, with the
// read faults of faults preloaded.
Outcome Audit(const std::string& map, const e2e::TempDir& work, const Environment& faults,
              const std::string& drive = "C") {
  e2e::Streams streams;
  streams.env = {{"LD_PRELOAD", TALVIKON_READ_FAULTS}};
  // A sanitized build takes the preloaded library before its runtime.
  std::string sanitizer = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
  streams.env.emplace_back("ASAN_OPTIONS", sanitizer + ":verify_asan_link_order=0");
  streams.env.insert(streams.env.end(), faults.begin(), faults.end());
  e2e::Outcome run = e2e::RunTalvikon({"--batch", "--drives", map, "--drive", drive, "--id",
                                       "Faults", "--output", "LIST.TK!", "--overwrite"},
                                      work, streams);
  return {run.status, run.err, work.read("LIST.TK!")};
}

// The name and extension columns and the location of each entry line.
std::vector<std::string> Entries(const std::string& listing) {
  std::vector<std::string> entries;
  for (const std::string& line : e2e::ListingLines(listing))
    if (e2e::IsEntryLine(line)) entries.push_back(line.substr(0, 12) + " " + line.substr(50));
  return entries;
}

// The offset of the first bytes after `after` bytes in a file, found with
// Python; -1 when absent.
long OffsetOf(const std::string& file, const std::string& bytes, long after = 0) {
  std::string command =
      "python3 -c \"import sys; d = open(sys.argv[1], 'rb').read(); "
      "print(d.find(sys.argv[2].encode('latin-1'), int(sys.argv[3])))\" '" +
      file + "' '" + bytes + "' " + std::to_string(after);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char text[32] = {};
  if (!fgets(text, sizeof text, pipe)) text[0] = '\0';
  pclose(pipe);
  return text[0] ? std::strtol(text, nullptr, 10) : -1;
}

class ReadFaultsE2e : public ::testing::Test {
 protected:
  e2e::TempDir drive;
  e2e::TempDir work;
};

// One getdents64 call of BIG fails, the second of its several: the entries
// the first gave are listed, BIG is named, and the walk goes on.
TEST_F(ReadFaultsE2e, HostDirectoryThatFailsPartWayKeepsTheEntriesReadBefore) {
  std::set<std::string> names;
  for (int i = 0; i < 5000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.COM", i);
    drive.write(std::string("BIG/") + name);
    names.insert(name);
  }
  drive.write("OTHER/Z.COM");
  Outcome run = Audit("C=" + drive.path(), work,
                      {{"TALVIKON_FAULT_PATH", drive / "BIG"}, {"TALVIKON_FAULT_READ", "2"}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "talvikon: C:\\BIG\\ (" + (drive / "BIG") + "): Input/output error\n");
  std::vector<std::string> entries = Entries(run.listing);
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back(), "Z        COM C:\\OTHER\\");
  entries.pop_back();
  std::set<std::string> listed;
  for (const std::string& entry : entries) {
    ASSERT_EQ(entry.substr(12), " C:\\BIG\\") << entry;
    std::string name = entry.substr(0, 8);
    name.erase(name.find(' ')) += ".COM";
    EXPECT_EQ(names.count(name), 1u) << name;
    listed.insert(name);
  }
  EXPECT_EQ(listed.size(), entries.size()) << "each entry listed once";
  // The first of several 64 KiB readings holds over a thousand of them.
  EXPECT_GT(listed.size(), 1000u);
  EXPECT_LT(listed.size(), names.size());
}

// Archives whose reads fail at their second member's header: the first
// member is listed and the archive named, by zip's and arc's own files.
TEST_F(ReadFaultsE2e, ArchivesThatFailPartWayKeepTheMembersReadBefore) {
  e2e::TempDir source;
  e2e::WriteArchiveSources(source);
  ASSERT_TRUE(e2e::ShellInUtc(source.path(),
                              "touch -d '1990-03-15 01:10:00' *.* && zip -q TOOLS.ZIP SETUP.EXE "
                              "INSTALL.BAT && arc a TOOLS.ARC SETUP.EXE INSTALL.BAT",
                              true));
  for (const char* archive : {"TOOLS.ZIP", "TOOLS.ARC"}) {
    SCOPED_TRACE(archive);
    drive.write(archive, source.read(archive));
    std::string path = drive / archive;
    // arc sorts its members by name: INSTALL.BAT comes first there. The
    // byte that cannot be read is in the second member's stored name.
    bool zip = std::string(archive).find("ZIP") != std::string::npos;
    long second = OffsetOf(path, zip ? "INSTALL.BAT" : "SETUP.EXE", 30);
    ASSERT_GT(second, 0);
    Outcome run = Audit(
        "C=" + drive.path(), work,
        {{"TALVIKON_FAULT_PATH", path}, {"TALVIKON_FAULT_OFFSET", std::to_string(second + 2)}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "talvikon: C:\\" + std::string(archive) + " (" + path + "): Input/output error\n");
    EXPECT_EQ(Entries(run.listing),
              (std::vector<std::string>{(zip ? "SETUP    EXE" : "INSTALL  BAT") +
                                        std::string(" C:\\") + archive}));
    std::remove(path.c_str());
  }
}

class ImageReadFaultsE2e : public ReadFaultsE2e {
 protected:
  void SetUp() override {
    for (const char* tool : {"mkfs.fat", "mcopy", "mmd", "zip"})
      if (!test::HaveTool(tool)) SKIP_OR_FAIL(tool << " missing");
    // A FAT16 hard disk: a program in the root, SUB with UNIQUE.COM, and
    // a ZIP whose second member is INSTALL.BAT. SUB's own cluster lies
    // between data that is never read (BIG.DAT, FILL.DAT), 64 KiB from
    // the root directory and from the files that are read: a QCOW
    // container holds it in a cluster of its own.
    e2e::WriteArchiveSources(drive);
    ASSERT_TRUE(e2e::ShellInUtc(
        drive.path(),
        "touch -d '1990-03-15 01:10:00' *.* && zip -q TOOLS.ZIP SETUP.EXE INSTALL.BAT && "
        "printf 'MZ' > UNIQUE.COM && head -c 200000 /dev/zero > BIG.DAT && "
        "head -c 70000 /dev/zero > FILL.DAT && truncate -s 32M hd.img && "
        "mkfs.fat -F 16 -s 4 hd.img && mcopy -i hd.img BIG.DAT ::/ && mmd -i hd.img ::/SUB && "
        "mcopy -i hd.img FILL.DAT ::/ && mcopy -m -i hd.img UNIQUE.COM ::/SUB/ && "
        "mcopy -m -i hd.img EDIT.COM TOOLS.ZIP ::/",
        true));
  }
  // The faults at the UNIQUE.COM entry of SUB and at the ZIP's second
  // member, and the entries listed with each.
  struct Place {
    std::string part;
    long offset;
    std::vector<std::string> listed;
  };
  std::vector<Place> FaultPlaces(const std::string& image) {
    long entry = OffsetOf(image, "UNIQUE  COM");
    long member = OffsetOf(image, "INSTALL.BAT", OffsetOf(image, "PK\x03\x04"));
    const std::string edit = "EDIT     COM C:\\", setup = "SETUP    EXE C:\\TOOLS.ZIP";
    return {{"C:\\SUB\\", entry, {edit, setup, "INSTALL  BAT C:\\TOOLS.ZIP"}},
            {"C:\\TOOLS.ZIP", member + 2, {edit, setup, "UNIQUE   COM C:\\SUB\\"}}};
  }
};

TEST_F(ImageReadFaultsE2e, RawImageThatFailsPartWayNamesWhatItCouldNotRead) {
  const std::string image = drive / "hd.img";
  for (const Place& place : FaultPlaces(image)) {
    SCOPED_TRACE(place.part);
    ASSERT_GT(place.offset, 0);
    Outcome run = Audit(
        "C=" + image, work,
        {{"TALVIKON_FAULT_PATH", image}, {"TALVIKON_FAULT_OFFSET", std::to_string(place.offset)}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "talvikon: " + place.part + " (" + image + "::" + place.part.substr(2) +
                           "): Input/output error\n");
    EXPECT_EQ(Entries(run.listing), place.listed);
  }
}

// The same disk in a QCOW container, whose reader process reads it with
// libqcow: the cluster that holds SUB cannot be read, and SUB is named with
// the library's reason; or the reader is killed as it reads that cluster
// ahead (after the root), and what it had not read by then, TOOLS.ZIP and
// SUB, is named with its end. What was read before stays listed.
TEST_F(ImageReadFaultsE2e, ContainerThatFailsOrWhoseReaderDiesNamesWhatItCouldNotRead) {
  const std::string built = TALVIKON_CONTAINER_LIBRARIES;
  if (built.find(" libqcow") == std::string::npos) SKIP_WITHOUT_LIBRARY("libqcow");
  ASSERT_TRUE(e2e::ShellInUtc(drive.path(), "qemu-img convert -O qcow2 hd.img hd.qcow2", true));
  const std::string image = drive / "hd.qcow2";
  const long offset = OffsetOf(image, "UNIQUE  COM");
  ASSERT_GT(offset, 0);
  auto named = [&](const std::string& part, const std::string& reason) {
    return "talvikon: " + part + " (" + image + "::" + part.substr(2) + "): QCOW image: " + reason +
           "\n";
  };
  const std::string crashed = "the library crashed on this container (signal 9)";
  const std::string edit = "EDIT     COM C:\\";
  const struct {
    bool kill;
    std::string errors;
    std::vector<std::string> listed;
  } cases[] = {
      {false,
       named("C:\\SUB\\", "unable to read buffer (unable to read from handle)"),
       {edit, "SETUP    EXE C:\\TOOLS.ZIP", "INSTALL  BAT C:\\TOOLS.ZIP"}},
      {true, named("C:\\TOOLS.ZIP", crashed) + named("C:\\SUB\\", crashed), {edit}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kill ? "killed" : "refused");
    Environment faults = {{"TALVIKON_FAULT_PATH", image},
                          {"TALVIKON_FAULT_OFFSET", std::to_string(offset)}};
    if (c.kill) faults.push_back({"TALVIKON_FAULT_KILL", "1"});
    Outcome run = Audit("C=" + image, work, faults);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.errors);
    EXPECT_EQ(Entries(run.listing), c.listed);
  }
}

}  // namespace
