// Trees that fight the scan, through the terminal: directories that cannot be
// read or entered, a tree that changes while it is walked, links, fifos,
// sockets and devices under program and archive names, and damaged archives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/skip.h"
#include "e2e_support.h"

namespace {

using e2e::Row;
using e2e::WindowRow;

// 15 March 1990, 01:10 UTC, on the entry itself rather than a link's target.
void SetTime(const std::string& path) {
  ASSERT_TRUE(e2e::SetEntryTime(path, 1990, 3, 15, 1, 10)) << path;
}

std::vector<std::string> EntryLines(const std::string& listing) {
  std::vector<std::string> entries;
  for (const std::string& line : e2e::ListingLines(listing))
    if (e2e::IsEntryLine(line)) entries.push_back(line);
  return entries;
}

// Every line of the listing ends in CR LF and the listing ends with the
// drive summary, whose last line is empty.
void ExpectWholeListingWithSummary(const std::string& listing) {
  ASSERT_GE(listing.size(), 2u);
  EXPECT_EQ(listing.substr(listing.size() - 2), "\r\n");
  EXPECT_EQ(listing.find('\n'), listing.find("\r\n") + 1);
  for (size_t at = listing.find('\n'); at != std::string::npos; at = listing.find('\n', at + 1))
    ASSERT_EQ(listing[at - 1], '\r') << "bare line feed at " << at;
  std::vector<std::string> lines = e2e::ListingLines(listing);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[lines.size() - 6].rfind("Drive C: 'No label'   Capacity: ", 0), 0u)
      << lines[lines.size() - 6];
  EXPECT_EQ(lines.back(), "");
}

// The run totals from "No of disks" to the "Totals" line.
void ExpectTotals(const std::vector<std::string>& rows, const std::vector<std::string>& texts) {
  ASSERT_EQ(rows.size(), 25u);
  for (size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(rows[12 + i], WindowRow(texts[i])) << "row " << 12 + i;
}

class TreeFaultsE2e : public ::testing::Test {
 protected:
  e2e::Launch LaunchOn(bool unprivileged = false) {
    e2e::Launch launch;
    launch.drives = "C=" + drive.path();
    launch.workingDirectory = work.path();
    launch.unprivileged = unprivileged;
    return launch;
  }
  static e2e::Answers AllAnswers(const std::string& explode = "N") {
    e2e::Answers answers;
    answers.drive = "C";
    answers.displayMode = "A";
    answers.explode = explode;
    return answers;
  }

  e2e::TempDir drive;
  e2e::TempDir work;
};

// As an ordinary user: LOCKED (000) can be neither read nor entered, NOREAD (0311)
// entered but not read, SECRET.ZIP not opened. Each is counted, none ends
// the walk, and OPEN after them is scanned; each is named with the host's
// reason once the terminal is given back, and the run ends with status 1.
TEST_F(TreeFaultsE2e, DirectoriesAndArchivesThatCannotBeReadAreCountedNamedAndPassed) {
  drive.write("LOCKED/X.COM", "x");
  drive.write("NOREAD/Y.COM", "y");
  drive.write("OPEN/Z.COM", "zz");
  drive.write("SECRET.ZIP", "PK\x03\x04");
  SetTime(drive / "OPEN/Z.COM");
  ASSERT_EQ(chmod(drive.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(work.path().c_str(), 0777), 0);
  ASSERT_EQ(chmod((drive / "LOCKED").c_str(), 0000), 0);
  ASSERT_EQ(chmod((drive / "NOREAD").c_str(), 0311), 0);
  ASSERT_EQ(chmod((drive / "SECRET.ZIP").c_str(), 0000), 0);

  e2e::AuditResult run = e2e::RunAudit(LaunchOn(true), AllAnswers("Y"));
  ASSERT_TRUE(run.reachedEnd) << run.rows[24];
  EXPECT_EQ(run.exitStatus, 1);
  const std::vector<std::string> named = {
      "talvikon: C:\\SECRET.ZIP (" + (drive / "SECRET.ZIP") + "): Permission denied",
      "talvikon: C:\\LOCKED\\ (" + (drive / "LOCKED") + "): Permission denied",
      "talvikon: C:\\NOREAD\\ (" + (drive / "NOREAD") + "): Permission denied"};
  for (size_t i = 0; i < named.size(); ++i)
    EXPECT_EQ(run.rowsAfterExit[i], e2e::Row(named[i])) << i;
  EXPECT_EQ(run.rowsAfterExit[named.size()], e2e::Row(""));
  ExpectTotals(run.rows, {"No of disks=1, directories=4, files=2", "",
                          "File types: EXE=0, COM=1, BAT=0, PIF=0, APP=0, ACC=0",
                          "            ZIP=1, ARC=0, PAK=0, Others=0", "",
                          "Found in archives: EXE=0, COM=0, BAT=0, PIF=0, Others=0"});
  EXPECT_EQ(
      EntryLines(run.listing),
      (std::vector<std::string>{"Z        COM        2  15-03-90   1:10a  ---a     C:\\OPEN\\"}));
  ExpectWholeListingWithSummary(run.listing);
}

// Links, special files and devices under program and archive names: none
// is entered or opened, the fifo cannot hang the scan, the endless device
// is not read, and the linked directory's file is listed once.
TEST_F(TreeFaultsE2e, LinksFifosSocketsAndDevicesNeitherHangNorRepeatTheScan) {
  if (geteuid() != 0) SKIP_OR_FAIL("needs root to make a device node");
  drive.write("REAL.EXE", "MZ");
  drive.write("REALDIR/INSIDE.COM", "c");
  ASSERT_EQ(symlink("LOOP", (drive / "LOOP").c_str()), 0);
  ASSERT_EQ(symlink("REALDIR", (drive / "LINKDIR").c_str()), 0);
  ASSERT_EQ(symlink(".", (drive / "REALDIR/UP").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", (drive / "N.ARC").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", (drive / "Z.ZIP").c_str()), 0);
  ASSERT_EQ(mkfifo((drive / "X.ZIP").c_str(), 0644), 0);
  ASSERT_EQ(mknod((drive / "DEV.EXE").c_str(), S_IFCHR | 0644, makedev(1, 3)), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (drive / "Y.COM").c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(sock);
  for (const char* name : {"REAL.EXE", "REALDIR/INSIDE.COM", "X.ZIP", "DEV.EXE", "Y.COM"})
    SetTime(drive / name);

  e2e::AuditResult run = e2e::RunAudit(LaunchOn(), AllAnswers("Y"), 20000);
  ASSERT_TRUE(run.reachedEnd) << run.rows[24];
  EXPECT_EQ(run.exitStatus, 0);
  ExpectTotals(run.rows, {"No of disks=1, directories=2, files=8", "",
                          "File types: EXE=2, COM=2, BAT=0, PIF=0, APP=0, ACC=0",
                          "            ZIP=2, ARC=1, PAK=0, Others=1", "",
                          "Found in archives: EXE=0, COM=0, BAT=0, PIF=0, Others=0"});
  EXPECT_EQ(EntryLines(run.listing),
            (std::vector<std::string>{
                "DEV      EXE        0  15-03-90   1:10a  --s-     C:\\",
                "REAL     EXE        2  15-03-90   1:10a  ---a     C:\\",
                "Y        COM        0  15-03-90   1:10a  --s-     C:\\",
                "INSIDE   COM        1  15-03-90   1:10a  ---a     C:\\REALDIR\\"}));
  ExpectWholeListingWithSummary(run.listing);
}

// The walk is held still while the tree changes under it: the directory it
// is in is removed, the next renamed, a deeper one and an archive vanish
// before the descent or open that wants them. The run ends normally, keeps
// every line written before the change, and lists the untouched directories
// after it whole.
TEST_F(TreeFaultsE2e, TreeChangingUnderTheScanEndsNormallyWithWholeLines) {
  constexpr int kDirectories = 30, kFiles = 400, kSubFiles = 20;
  auto name = [](const char* prefix, int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%02d", prefix, n);
    return std::string(text);
  };
  for (int d = 0; d < kDirectories; ++d) {
    for (int f = 0; f < kFiles; ++f) drive.write(name("D", d) + "/F" + std::to_string(f) + ".COM");
    for (int f = 0; f < kSubFiles; ++f) drive.write(name("D", d) + "/SUB/" + name("S", f) + ".EXE");
    drive.write(name("D", d) + "/A.ZIP", "PK\x03\x04");
  }
  auto screen = e2e::StartTalvikon(LaunchOn());
  ASSERT_TRUE(e2e::WaitForDrivePrompt(*screen));
  screen->type(
      "c\r\x7f"
      "A\r\rLAB PC\r\r");
  ASSERT_TRUE(screen->waitFor(
      [&] { return screen->row(24).rfind(" Disks: 1, Directories: ", 0) == 0; }, 20000));
  screen->signal(SIGSTOP);
  ASSERT_TRUE(e2e::WaitStopped(screen->pid()));
  const std::string before = work.read("TALVIKON.TK!");
  std::vector<std::string> written = EntryLines(before);
  // The directory of the last line written: C:\Dnn\ or C:\Dnn\SUB\.
  const int current = written.empty() ? 0 : std::stoi(written.back().substr(54, 2));
  // A late stop leaves fewer directories to change; missing ones are no error.
  std::error_code absent;
  std::filesystem::remove_all(drive / name("D", current), absent);
  std::filesystem::rename(drive / name("D", current + 1), drive / "MOVED", absent);
  std::filesystem::remove_all(drive / (name("D", current + 2) + "/SUB"), absent);
  std::filesystem::remove(drive / (name("D", current + 3) + "/A.ZIP"), absent);
  screen->signal(SIGCONT);

  ASSERT_TRUE(e2e::WaitForPrompt(*screen, 24, e2e::kRunAgain, 60000)) << screen->row(24);
  screen->type("n");
  EXPECT_EQ(screen->waitExit(10000), 0);
  const std::string listing = work.read("TALVIKON.TK!");
  EXPECT_EQ(listing.substr(0, before.size()), before);
  ExpectWholeListingWithSummary(listing);
  std::vector<std::string> entries = EntryLines(listing);
  EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()).size(), entries.size());
  std::map<std::string, int> perDirectory;
  for (const std::string& line : entries) ++perDirectory[line.substr(50)];
  for (int d = current + 4; d < kDirectories; ++d) {
    EXPECT_EQ(perDirectory["C:\\" + name("D", d) + "\\"], kFiles) << d;
    EXPECT_EQ(perDirectory["C:\\" + name("D", d) + "\\SUB\\"], kSubFiles) << d;
  }
  EXPECT_EQ(perDirectory["C:\\" + name("D", current + 2) + "\\SUB\\"], 0);
}

// Archives from zip and arc, cut short or with header fields made absurd:
// each is counted, what can be read of it is listed in whole lines, and the
// intact archives after them are listed in full.
TEST_F(TreeFaultsE2e, DamagedArchivesAreCountedAndTheScanGoesOn) {
  e2e::TempDir source;
  source.write("SETUP.EXE", std::string(300, 's'));
  source.write("INSTALL.BAT", "@echo off\r\n");
  source.write("EDIT.COM", std::string(200, 'c'));
  ASSERT_TRUE(e2e::ShellInUtc(source.path(),
                              "touch -d '1990-03-15 01:10:00' *.* && zip -q GOOD.ZIP "
                              "SETUP.EXE INSTALL.BAT && arc a GOOD.ARC EDIT.COM SETUP.EXE"));
  const std::string zip = source.read("GOOD.ZIP"), arc = source.read("GOOD.ARC");
  auto patched = [](std::string bytes, size_t at, const std::string& with) {
    return bytes.replace(at, with.size(), with);
  };
  const size_t secondZip = zip.find("PK\x03\x04", 4);
  ASSERT_NE(secondZip, std::string::npos);
  const std::pair<const char*, std::string> damaged[] = {
      {"T1.ZIP", zip.substr(0, 10)},                      // inside the first header
      {"T2.ZIP", zip.substr(0, 33)},                      // inside the first name
      {"T3.ZIP", patched(zip, 26, "\xFF\xFF")},           // name length 65,535
      {"T4.ZIP", patched(zip, 18, "\xF0\xFF\xFF\xFF")},   // data far past the end
      {"T5.ZIP", ""},                                     // empty
      {"T6.ZIP", patched(zip, 28, "\xFF\xFF")},           // extra field 65,535
      {"T7.ZIP", zip.substr(0, secondZip + 12)},          // inside the second header
      {"A1.ARC", arc.substr(0, 20)},                      // inside the first header
      {"A2.ARC", patched(arc, 15, "\xFF\xFF\xFF\xFF")},   // data far past the end
      {"A3.ARC", "\x1A"},                                 // a marker and nothing
      {"A4.ARC", patched(arc, 1, "\x7F")},                // unknown header type
      {"A5.PAK", patched(arc, 2, std::string(13, 'A'))},  // name without its end
  };
  for (const auto& [file, bytes] : damaged) drive.write("BAD/" + std::string(file), bytes);
  drive.write("BAD/ZGOOD.ZIP", zip);
  drive.write("BAD/ZGOOD.ARC", arc);

  e2e::AuditResult run = e2e::RunAudit(LaunchOn(), AllAnswers("Y"));
  ASSERT_TRUE(run.reachedEnd) << run.rows[24];
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.rows[12], WindowRow("No of disks=1, directories=2, files=14"));
  EXPECT_EQ(run.rows[15], WindowRow("            ZIP=8, ARC=5, PAK=1, Others=0"));
  ExpectWholeListingWithSummary(run.listing);
  // Each walk stops where its headers stop making sense, keeping the members before.
  auto member = [](const char* fixedColumns, const char* archive) {
    return std::string(fixedColumns) + "  15-03-90   1:10a  ????  >  C:\\BAD\\" + archive;
  };
  const char* edit = "EDIT     COM      200";
  const char* setup = "SETUP    EXE      300";
  EXPECT_EQ(EntryLines(run.listing),
            (std::vector<std::string>{
                member(edit, "A2.ARC"), member(edit, "A4.ARC"), member(setup, "A4.ARC"),
                member(setup, "A5.PAK"), member(setup, "T4.ZIP"), member(setup, "T6.ZIP"),
                member(setup, "T7.ZIP"), member(edit, "ZGOOD.ARC"), member(setup, "ZGOOD.ARC"),
                member(setup, "ZGOOD.ZIP"), member("INSTALL  BAT       11", "ZGOOD.ZIP")}));
  for (const std::string& line : e2e::ListingLines(run.listing))
    for (char c : line)
      ASSERT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\f') << line;
}

}  // namespace
