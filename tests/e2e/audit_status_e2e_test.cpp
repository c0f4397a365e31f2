// Runs that could not audit what they were asked to audit say so: a drive
// letter that is no drive of the run is a usage error (status 2); a drive
// or image named that could not be audited, or a run that audited no disk
// at all, ends with status 1 and lines on standard error naming why, also
// for drives passed over because their clusters are single sectors.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "batch_support.h"
#include "common/skip.h"
#include "e2e_support.h"

namespace {

using e2e::Outcome;

// A run without the screen in work, as nobody when asked and possible.
Outcome Batch(const std::vector<std::string>& arguments, const e2e::TempDir& work,
              bool unprivileged = false) {
  e2e::Streams streams;
  streams.unprivileged = unprivileged;
  return e2e::RunTalvikon(arguments, work, streams);
}

class AuditStatusE2e : public ::testing::Test {
 protected:
  std::vector<std::string> Run(const std::vector<std::string>& more) const {
    std::vector<std::string> arguments = {"--batch",  "--id",  "Status",
                                          "--output", "S.TK!", "--overwrite"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  }
  e2e::TempDir dir;
  e2e::TempDir work;
};

constexpr char kNoDisk[] = "talvikon: no disk was audited\n";
constexpr char kOneSector[] =
    "clusters of one sector each, as on diskettes and RAM disks: the drive was passed over\n";

TEST_F(AuditStatusE2e, ADriveLetterThatIsNoDriveOfTheRunIsAUsageError) {
  dir.write("A.COM");
  for (const char* letter : {"Q", "1"}) {
    SCOPED_TRACE(letter);
    Outcome run = Batch(Run({"--drives", "C=" + dir.path(), "--drive", letter}), work);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, std::string("talvikon: option '--drive' names ") + letter +
                           ":, which is not a drive of this run\n"
                           "Try 'talvikon --help' for more information.\n");
    EXPECT_FALSE(work.exists("S.TK!"));
  }
  EXPECT_EQ(Batch(Run({"--drives", "C=" + dir.path(), "--drive", "c"}), work).status, 0);
}

TEST_F(AuditStatusE2e, AMissingDirectoryOfTheMapIsNamedAndNothingAudited) {
  const std::string missing = dir / "missing";
  Outcome run = Batch(Run({"--drives", "C=" + missing}), work);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "talvikon: option '--drives': warning: entry \"C=" + missing + "\": \"" +
                         missing + "\": No such file or directory; drive C: is invalid\n" +
                         "talvikon: C: (" + missing +
                         "): No such file or directory; the drive was not audited\n" + kNoDisk);
}

// mkfs.fat gives a 200 MB FAT32 volume clusters of one sector, mformat a
// 1.44 MB diskette: asked for by letter or given as the map's hard disk,
// each is named with the reason it was passed over.
TEST_F(AuditStatusE2e, DrivesOfOneSectorClustersAreNamedWhenAskedFor) {
  if (!test::HaveTool("mkfs.fat mformat")) SKIP_OR_FAIL("mkfs.fat or mformat missing");
  ASSERT_TRUE(e2e::ShellInUtc(dir.path(),
                              "truncate -s 200M hd.img && mkfs.fat -F 32 hd.img && "
                              "mformat -i fd.img -C -f 1440 ::",
                              true));
  const std::string hd = dir / "hd.img", fd = dir / "fd.img";
  Outcome all = Batch(Run({"--drives", "C=" + hd}), work);
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(all.err, "talvikon: C: (" + hd + "): " + kOneSector + kNoDisk);
  Outcome named = Batch(Run({"--drives", "C=" + dir.path() + ";F=" + fd, "--drive", "F"}), work);
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.err, "talvikon: F: (" + fd + "): " + kOneSector + kNoDisk);
}

TEST_F(AuditStatusE2e, AContainerCutShortIsNamedAndNothingAudited) {
  if (!test::HaveTool("mformat qemu-img")) SKIP_OR_FAIL("mformat or qemu-img missing");
  if (std::string(TALVIKON_CONTAINER_LIBRARIES).find(" libqcow") == std::string::npos)
    SKIP_WITHOUT_LIBRARY("libqcow");
  ASSERT_TRUE(e2e::ShellInUtc(dir.path(),
                              "truncate -s 8M hd.img && mformat -i hd.img -t 16 -h 16 -s 64 :: && "
                              "qemu-img convert -O qcow2 hd.img cut.qcow2 && "
                              "truncate -s 100000 cut.qcow2",
                              true));
  const std::string cut = dir / "cut.qcow2";
  const std::string reason =
      "QCOW image: unable to read from file IO handle (unable to read from "
      "handle)";
  Outcome run = Batch(Run({"--drives", "C=" + cut}), work);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "talvikon: option '--drives': warning: entry \"C=" + cut + "\": \"" + cut +
                         "\": " + reason + "; drive C: is invalid\n" + "talvikon: C: (" + cut +
                         "): " + reason + "; the drive was not audited\n" + kNoDisk);
}

// A diskette image of no bytes, and one the user may not read, in a series
// with a good one: each bad one is named, the good one audited.
TEST_F(AuditStatusE2e, DisketteImagesThatCannotBeReadAreNamed) {
  if (!test::HaveTool("mformat mcopy")) SKIP_OR_FAIL("mformat or mcopy missing");
  dir.write("GAME.EXE", "MZ");
  ASSERT_TRUE(e2e::ShellInUtc(dir.path(),
                              ": > empty.img && mformat -i good.img -C -f 720 :: && "
                              "mcopy -i good.img GAME.EXE :: && cp good.img locked.img",
                              true));
  const std::string empty = dir / "empty.img", locked = dir / "locked.img";
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(work.path().c_str(), 0777), 0);
  Outcome run = Batch(Run({"--drive", "A", empty, dir / "good.img", locked}), work, true);
  EXPECT_EQ(run.status, 1);
  const std::string notImage = "not a directory, nor a FAT, partitioned or ISO 9660 disk image";
  EXPECT_EQ(run.err, "talvikon: warning: diskette #1 \"" + empty + "\": " + notImage + "\n" +
                         "talvikon: warning: diskette #3 \"" + locked + "\": Permission denied\n" +
                         "talvikon: A:\\ (" + empty + "): " + notImage + "\n" + "talvikon: A:\\ (" +
                         locked + "): Permission denied\n");
  EXPECT_NE(work.read("S.TK!").find("GAME     EXE"), std::string::npos);
}

// Interactively too: the 1.44 MB image mapped as F: and asked for at the
// prompt is named once the terminal is given back.
TEST_F(AuditStatusE2e, ADrivePassedOverAtThePromptIsNamedAfterTheScreen) {
  if (!test::HaveTool("mformat")) SKIP_OR_FAIL("mformat missing");
  ASSERT_TRUE(e2e::ShellInUtc(dir.path(), "mformat -i fd.img -C -f 1440 ::", true));
  e2e::Launch launch;
  launch.drives = "C=" + work.path() + ";F=" + (dir / "fd.img");
  launch.workingDirectory = work.path();
  e2e::Answers answers;
  answers.drive = "F";
  e2e::AuditResult run = e2e::RunAudit(launch, answers);
  ASSERT_TRUE(run.reachedEnd) << run.rows[24];
  EXPECT_EQ(run.exitStatus, 1);
  // The first line takes two rows of the terminal.
  const std::string line = "talvikon: F: (" + (dir / "fd.img") + "): " + kOneSector;
  EXPECT_EQ(run.rowsAfterExit[0] + run.rowsAfterExit[1],
            e2e::Row(line.substr(0, line.size() - 1), 160));
  EXPECT_EQ(run.rowsAfterExit[2], e2e::Row("talvikon: no disk was audited"));
}

}  // namespace
