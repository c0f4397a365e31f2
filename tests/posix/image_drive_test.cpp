// Image drives through the DOS services: TALVIKON_DRIVES entries naming
// images, Find First / Find Next in on-disk order, the label search, file
// reads, free space, IOCTL answers and overrides, partition letters and
// host paths, and images left unchanged.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/skip.h"
#include "image_drive_fixture.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/posix/drive_backend.h"
#include "platform/posix/hostfs/dos_view.h"
#include "platform/posix/imagefs/image_backend.h"
#include "platform/posix/imagefs/image_drives.h"
#include "platform/posix/imagefs/image_lookup.h"
#include "platform/posix/layer_state.h"
#include "platform/posix/posix_internal.h"

namespace {

TEST_F(ImageDrives, SearchesReturnTheDiskettesEntriesInOnDiskOrderByMask) {
  UseDrives("A=" + Path("fd.img"));
  EXPECT_EQ(warnings, "");
  EXPECT_EQ(Found("A:\\*.*", 0xFF),
            "TOOLDISK 08;ZZ.COM 20;README 20;UTIL 10;SECRET.SYS 26;HIDDEN 12;");
  EXPECT_EQ(Found("A:\\*.*", 0x10), "ZZ.COM 20;README 20;UTIL 10;");
  EXPECT_EQ(Found("A:\\*.*", 0x08), "TOOLDISK 08;");
  EXPECT_EQ(Found("a:/util/*.*", 0xFF), ". 10;.. 10;TOOL.EXE 20;");
  EXPECT_EQ(Found("A:\\*.COM", 0x00), "ZZ.COM 20;");
  FindRecord record;
  ASSERT_TRUE(DosFindFirst("A:\\*.*", 0xFF, &record));
  ASSERT_TRUE(DosFindNext(&record));
  EXPECT_EQ(record.date, (13 << 9) | (2 << 5) | 3);
  EXPECT_EQ(record.time, (4 << 11) | (5 << 5) | 3);
  EXPECT_EQ(record.size, 7u);
  // A copy of the record resumes where it stood, after searches elsewhere.
  FindRecord aside = record;
  EXPECT_EQ(Found("A:\\UTIL\\*.*", 0x10), ". 10;.. 10;TOOL.EXE 20;");
  ASSERT_TRUE(DosFindNext(&aside));
  EXPECT_STREQ(aside.name, "README");
  errorNumber = 0;
  EXPECT_FALSE(DosFindFirst("A:\\NOWHERE\\*.*", 0xFF, &record));
  EXPECT_EQ(errorNumber, kDosErrPathNotFound);
  EXPECT_FALSE(DosFindFirst("A:\\NOFILE.TXT", 0xFF, &record));
  EXPECT_EQ(errorNumber, kDosErrFileNotFound);
}

TEST_F(ImageDrives, FilesAreReadSeekedAndNeverWritten) {
  UseDrives("A=" + Path("fd.img"));
  EXPECT_EQ(ReadWhole("A:\\UTIL\\TOOL.EXE"), "MZ-tool");
  EXPECT_EQ(ReadWhole("a:\\readme"), "read me");
  int handle = DosOpenFile("A:\\UTIL\\TOOL.EXE", "rb");
  ASSERT_GE(handle, 0);
  char byte = 0;
  EXPECT_TRUE(DosSeekForward(handle, 3));
  EXPECT_EQ(DosReadFile(handle, &byte, 1), 1);
  EXPECT_EQ(byte, 't');
  EXPECT_TRUE(DosSeekForward(handle, 100));
  EXPECT_EQ(DosReadFile(handle, &byte, 1), 0);
  EXPECT_EQ(DosWriteFile(handle, "x", 1), -1);
  EXPECT_EQ(errorNumber, kDosErrInvalidHandle);
  EXPECT_EQ(DosCloseFile(handle), 0);
  EXPECT_EQ(DosCloseFile(handle), -1);
  EXPECT_EQ(errorNumber, kDosErrInvalidHandle);
  for (const char* mode : {"wb", "ab"}) {
    EXPECT_EQ(DosOpenFile("A:\\NEW.TK!", mode), -1);
    EXPECT_EQ(errorNumber, kDosErrAccessDenied);
  }
  EXPECT_EQ(ReadWhole("A:\\UTIL"), "error 5");
  EXPECT_EQ(ReadWhole("A:\\MISSING.COM"), "error 2");
  EXPECT_EQ(ReadWhole("A:\\MISSING\\X.COM"), "error 3");
}

// The layer's one reset forgets the image drives with everything else: the
// drives, their listings and the files open on them.
TEST_F(ImageDrives, TheLayersResetForgetsImageDrivesTheirListingsAndFiles) {
  ASSERT_TRUE(Run("cp fd.img other.img && mdel -i other.img ::/ZZ.COM"));
  UseDrives("A=" + Path("fd.img"));
  EXPECT_EQ(Found("A:\\*.COM", 0), "ZZ.COM 20;");
  ASSERT_GE(DosOpenFile("A:\\README", "rb"), 0);
  ASSERT_NE(ImageDriveAt(1), nullptr);
  PosixResetLayer();
  EXPECT_EQ(ImageDriveAt(1), nullptr);
  EXPECT_EQ(&DriveBackendOf(1), &hostDirectoryBackend);
  char byte;
  EXPECT_EQ(ImageReadFile(0, &byte, 1), -1) << "the image file's own number is free again";
  EXPECT_EQ(errorNumber, kDosErrInvalidHandle);
  // The disk in A: now is the other image, never the first one's listing.
  UseDrives("A=" + Path("other.img"));
  EXPECT_EQ(Found("A:\\*.COM", 0), "");
  EXPECT_EQ(Found("A:\\README", 0), "README 20;");
}

// The ZIP reader seeks to a central directory near the end and back: on an
// image the position may move across clusters in both directions.
TEST_F(ImageDrives, SeeksFromTheStartAndToTheEndCrossClustersBothWays) {
  REQUIRE_TOOL("genisoimage");
  std::string content(5000, '\0');  // ten 512-byte clusters on the diskette
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 % 251);
  WriteHost("big.bin", content);
  ASSERT_TRUE(
      Run("mcopy -i fd.img big.bin ::/BIG.BIN && mkdir tree && cp big.bin tree/BIG.BIN && "
          "genisoimage -quiet -o cd.iso tree"));
  UseDrives("A=" + Path("fd.img") + ";E=" + Path("cd.iso"));
  for (const char* name : {"A:\\BIG.BIN", "E:\\BIG.BIN"}) {
    int handle = DosOpenFile(name, "rb");
    ASSERT_GE(handle, 0) << name;
    uint64_t size = 0;
    ASSERT_TRUE(DosSeekToEnd(handle, &size));
    EXPECT_EQ(size, content.size()) << name;
    char byte;
    EXPECT_EQ(DosReadFile(handle, &byte, 1), 0) << name;
    for (size_t offset : {size_t{0}, size_t{4990}, size_t{505}, size_t{2048}, size_t{3}}) {
      ASSERT_TRUE(DosSeekFromStart(handle, offset));
      std::string got(10, '\0');
      ASSERT_EQ(DosReadFile(handle, got.data(), got.size()), 10) << name << " " << offset;
      EXPECT_EQ(got, content.substr(offset, 10)) << name << " " << offset;
    }
    EXPECT_TRUE(DosSeekFromStart(handle, 1u << 30));  // past the end reads nothing
    EXPECT_EQ(DosReadFile(handle, &byte, 1), 0) << name;
    EXPECT_EQ(DosCloseFile(handle), 0);
    EXPECT_FALSE(DosSeekToEnd(handle, &size));
    EXPECT_EQ(errorNumber, kDosErrInvalidHandle);
    EXPECT_FALSE(DosSeekFromStart(handle, 0));
  }
}

// Between runs the operator may replace or change an image: after the
// program has waited for a key, the next lookup opens a changed image again.
// An unchanged image keeps its drive, and a diskette series' drive its disk.
TEST_F(ImageDrives, AnImageChangedWhileTheProgramWaitedIsReadAgain) {
  // A and D are two copies (one image named twice would be one drive).
  ASSERT_TRUE(
      Run("cp fd.img other.img && mformat -i hd.img -C -f 720 -v SECOND :: && "
          "cp hd.img hd2.img"));
  UseDrives("A=" + Path("hd.img") + ";C=" + Path("fd.img") + ";D=" + Path("hd2.img"));
  InsertDisketteImage(1, Path("other.img"));  // A: now a series' drive
  EXPECT_EQ(Found("C:\\*.COM", 0x00), "ZZ.COM 20;");
  ASSERT_TRUE(Run("mcopy -i fd.img t ::/NEW.COM && touch -d '2001-01-01' fd.img"));
  EXPECT_EQ(Found("C:\\*.COM", 0x00), "ZZ.COM 20;");  // the listing read before the change
  DistrustImageDrives();
  EXPECT_EQ(Found("C:\\*.COM", 0x00), "ZZ.COM 20;NEW.COM 20;");
  EXPECT_EQ(Found("D:\\*.*", 0x08), "SECOND 08;");
  EXPECT_EQ(Found("A:\\*.*", 0x08), "TOOLDISK 08;");  // the series' disk, not the map's
  // A file that went away leaves its drive as invalid as a letter never named.
  ASSERT_TRUE(Run("rm fd.img"));
  DistrustImageDrives();
  FindRecord record;
  EXPECT_FALSE(DosFindFirst("Q:\\*.*", 0xFF, &record));
  int neverNamed = errorNumber;
  EXPECT_FALSE(DosFindFirst("C:\\*.*", 0xFF, &record));
  EXPECT_EQ(errorNumber, neverNamed);
  EXPECT_EQ(DosGetDiskFreeSpace(3).sectorsPerCluster, kInvalidDrive);
  EXPECT_EQ(Found("D:\\*.*", 0x08), "SECOND 08;");
}

// An entry whose file was no image when the map was read becomes a drive
// once it is one, after the program has waited for a key, and its letter is
// then served by the image backend.
TEST_F(ImageDrives, AnEntryThatBecameAnImageWhileTheProgramWaitedIsADrive) {
  ASSERT_TRUE(Run("head -c 5000 /dev/zero > later.img && touch -d '2001-01-01' later.img"));
  UseDrives("K=" + Path("later.img"));
  EXPECT_NE(warnings, "");
  EXPECT_EQ(&DriveBackendOf(11), &hostDirectoryBackend);
  ASSERT_TRUE(Run("cp fd.img later.img"));
  DistrustDrives();
  EXPECT_EQ(&DriveBackendOf(11), &imageDriveBackend);
  EXPECT_EQ(Found("K:\\*.COM", 0x00), "ZZ.COM 20;");
}

TEST_F(ImageDrives, KindComesFromContentAndTheMapCanOverrideIt) {
  REQUIRE_TOOL("mkfs.fat");
  REQUIRE_TOOL("genisoimage");
  ASSERT_TRUE(Run(
      "mkfs.fat -C -F 16 -n BIGDISK hd.dat 20480 && mkdir tree && echo x > tree/A.TXT && "
      "genisoimage -quiet -V SOMECD -o cd.bin tree && head -c 100000 /dev/urandom > junk.img && "
      "cp fd.img fd-e.img && cp fd.img fd-k.img && cp hd.dat hd-f.dat"));
  // Copies of one image, each with its own options.
  UseDrives("A=" + Path("fd.img") + ";C=" + Path("hd.dat") + ";D=" + Path("cd.bin") +
            ";E=" + Path("fd-e.img") + ",fixed;F=" + Path("hd-f.dat") + ",removable,remote;J=" +
            Path("junk.img") + ";K=" + Path("fd-k.img") + ",label=OTHER NAME");
  EXPECT_EQ(warnings, "TALVIKON_DRIVES: warning: entry \"J=" + Path("junk.img") + "\": \"" +
                          Path("junk.img") +
                          "\": not a directory, nor a FAT, partitioned or ISO 9660 disk image; "
                          "drive J: is invalid\n");
  struct Expect {
    int drive;
    const char* answer;
  };
  const Expect cases[] = {{1, "removable local"}, {3, "fixed local"},      {4, "fixed remote"},
                          {5, "fixed local"},     {6, "removable remote"}, {10, "invalid"},
                          {11, "removable local"}};
  for (const Expect& c : cases) {
    uint8_t al = 9;
    uint16_t dx = 9;
    std::string answer =
        !DosIoctlRemovable(c.drive, &al) ? "invalid"
        : !DosIoctlRemote(c.drive, &dx)
            ? "half"
            : std::string(al == 0 ? "removable" : "fixed") + (dx & 0x1000 ? " remote" : " local");
    EXPECT_EQ(answer, c.answer) << c.drive;
  }
  EXPECT_EQ(Found("K:\\*.*", 0x08), "OTHER_NA.ME 08;");
  EXPECT_EQ(Found("D:\\*.*", 0xFF), "SOMECD 08;A.TXT 01;");
  EXPECT_EQ(ReadWhole("D:\\A.TXT"), "x\n");
  DiskFreeSpace cd = DosGetDiskFreeSpace(4);
  EXPECT_EQ(cd.sectorsPerCluster, 4);
  EXPECT_EQ(cd.freeClusters, 0u);
  DiskFreeSpace fd = DosGetDiskFreeSpace(1);
  EXPECT_EQ(fd.sectorsPerCluster, 1);
  EXPECT_EQ(fd.bytesPerSector, 512);
  EXPECT_EQ(fd.totalClusters, 2847u);
  EXPECT_EQ(uint64_t{fd.freeClusters} * 512, MdirBytesFree("fd.img"));
  EXPECT_EQ(DosGetDiskFreeSpace(10).sectorsPerCluster, kInvalidDrive);
}

// "-;-;FIRST;..." : the label of each drive A: to J:, "-" for none.
std::string LabelsOfAToJ() {
  std::string labels;
  for (int drive = 1; drive <= 10; ++drive) {
    uint8_t al;
    char pattern[] = "?:\\*.*";
    pattern[0] = static_cast<char>('A' + drive - 1);
    FindRecord record;
    if (!DosIoctlRemovable(drive, &al))
      labels += "-;";
    else
      labels += (DosFindFirst(pattern, 0x08, &record) ? record.name : "?") + std::string(";");
  }
  return labels;
}

TEST_F(ImageDrives, PartitionsTakeTheEntrysLetterAndTheNextOnesTheMapLeavesFree) {
  REQUIRE_TOOL("sfdisk");
  REQUIRE_TOOL("mkfs.fat");
  ASSERT_TRUE(Run(
      "truncate -s 40M hd.img && printf 'label: dos\\nstart=2048, size=16384, type=6\\n"
      "start=18432, size=40960, type=5\\nstart=59392, size=16384, type=e\\n"
      "start=20480, size=16384, type=6\\nstart=38912, size=16384, type=1\\n' | sfdisk hd.img && "
      "mkfs.fat -F 16 -s 1 -n FIRST --offset 2048 hd.img 8192 && "
      "mkfs.fat -F 16 -s 1 -n LOGICAL1 --offset 20480 hd.img 8192 && "
      "mkfs.fat -F 12 -s 4 -n LOGICAL2 --offset 38912 hd.img 8192 && "
      "mkfs.fat -F 16 -s 1 -n LAST --offset 59392 hd.img 8192 && mkdir dir"));
  // A second disk: a primary, a logical drive, another primary.
  ASSERT_TRUE(
      Run("truncate -s 20M hdb.img && printf 'label: dos\\nstart=2048, size=8192, type=6\\n"
          "start=10240, size=12288, type=5\\nstart=22528, size=8192, type=6\\n"
          "start=12288, size=8192, type=6\\n' | sfdisk hdb.img && "
          "mkfs.fat -F 12 -n B1ST --offset 2048 hdb.img 4096 && "
          "mkfs.fat -F 12 -n BLOG1 --offset 12288 hdb.img 4096 && "
          "mkfs.fat -F 12 -n BLAST --offset 22528 hdb.img 4096"));
  struct Case {
    std::string map;
    const char* labels;  // the label of each drive A: to J:
  };
  // A letter the map names keeps its own entry (here a missing directory,
  // so an invalid drive) and is passed over. Over two disks, DOS's order:
  // the first primary of each disk, the logical drives of the first disk,
  // then of the second, the other primaries of the first, then of the second.
  const Case cases[] = {
      {"C=" + Path("hd.img"), "-;-;FIRST;LOGICAL1;LOGICAL2;LAST;-;-;-;-;"},
      {"C=" + Path("hd.img") + ";E=" + Path("gone"), "-;-;FIRST;LOGICAL1;-;LOGICAL2;LAST;-;-;-;"},
      {"D=" + Path("gone") + ";C=" + Path("hd.img") + ";F=" + Path("fd.img"),
       "-;-;FIRST;-;LOGICAL1;TOOLDISK;LOGICAL2;LAST;-;-;"},
      {"X=" + Path("hd.img") + ";Z=" + Path("gone"), "-;-;-;-;-;-;-;-;-;-;"},
      {"C=" + Path("hd.img") + ";D=" + Path("hdb.img"),
       "-;-;FIRST;B1ST;LOGICAL1;LOGICAL2;BLOG1;LAST;BLAST;-;"},
      {"D=" + Path("hd.img") + ";C=" + Path("hdb.img"),
       "-;-;B1ST;FIRST;BLOG1;LOGICAL1;LOGICAL2;BLAST;LAST;-;"},
      {"C=" + Path("hd.img") + ";F=" + Path("hdb.img"),
       "-;-;FIRST;LOGICAL1;LOGICAL2;B1ST;BLOG1;LAST;BLAST;-;"},
      // Each drive after the one before it, in that order: E: stays free.
      {"F=" + Path("hd.img") + ";C=" + Path("hdb.img"),
       "-;-;B1ST;BLOG1;-;FIRST;LOGICAL1;LOGICAL2;BLAST;LAST;"},
  };
  for (const Case& c : cases) {
    UseDrives(c.map);
    EXPECT_EQ(LabelsOfAToJ(), c.labels) << c.map;
  }
  // X: gets the first partition, Y: the second; Z: is named, and there are
  // no letters after it for the rest.
  UseDrives("X=" + Path("hd.img") + ";Z=" + Path("gone"));
  EXPECT_EQ(Found("X:\\*.*", 0x08), "FIRST 08;");
  EXPECT_EQ(Found("Y:\\*.*", 0x08), "LOGICAL1 08;");
}

TEST_F(ImageDrives, ProvenanceNamesTheImageAndTheDosPath) {
  UseDrives("A=" + Path("fd.img"));
  char provenance[256];
  size_t imageLength = 0;
  ASSERT_TRUE(ImageProvenance("a:\\util\\tool.exe", provenance, sizeof provenance, &imageLength));
  EXPECT_EQ(provenance, Path("fd.img") + "::\\UTIL\\TOOL.EXE");
  EXPECT_EQ(imageLength, Path("fd.img").size());
  EXPECT_FALSE(ImageProvenance("C:\\X.EXE", provenance, sizeof provenance, &imageLength));
  EXPECT_STREQ(provenance, "");
  // The host path the CSV companion asks for: images and host drives alike,
  // with how much of it is the host's; one that does not fit its buffer is
  // none.
  ASSERT_TRUE(Run("mkdir host && echo x > host/tool.exe"));
  UseDrives("A=" + Path("fd.img") + ";C=" + Path("host"));
  char out[256];
  size_t hostLength = 0;
  ASSERT_TRUE(HostPathOfDosPath("A:\\UTIL\\TOOL.EXE", out, sizeof out, &hostLength));
  EXPECT_EQ(std::string(out), Path("fd.img") + "::\\UTIL\\TOOL.EXE");
  EXPECT_EQ(hostLength, Path("fd.img").size());
  ASSERT_TRUE(HostPathOfDosPath("C:\\TOOL.EXE", out, sizeof out, &hostLength));
  EXPECT_EQ(std::string(out), Path("host/tool.exe"));
  EXPECT_EQ(hostLength, Path("host/tool.exe").size());
  EXPECT_FALSE(HostPathOfDosPath("A:\\UTIL\\TOOL.EXE", out, 6, &hostLength));
  EXPECT_EQ(std::string(out), "");
  EXPECT_FALSE(HostPathOfDosPath("A:\\NOWHERE\\X.EXE", out, sizeof out, &hostLength));
  EXPECT_EQ(std::string(out), "");
}

// On a partitioned disk the host path names the partition as Linux numbers
// it (sfdisk -d): 1-4 the MBR slot, 5 on the logical partitions in chain
// order, a Linux one among them included.
TEST_F(ImageDrives, ProvenanceOnAPartitionedDiskNamesThePartitionAsLinuxNumbersIt) {
  REQUIRE_TOOL("sfdisk");
  REQUIRE_TOOL("mkfs.fat");
  ASSERT_TRUE(
      Run("truncate -s 32M hd.img && printf 'label: dos\\nstart=2048, size=16384, type=6\\n"
          "start=18432, size=20480, type=5\\nstart=40960, size=20480, type=6\\n"
          "start=20480, size=8192, type=6\\nstart=30720, size=4096, type=83\\n"
          "start=36864, size=2047, type=1\\n' | sfdisk hd.img && echo x > f && "
          "for at in 2048 20480 36864 40960; do mkfs.fat -F 12 --offset $at hd.img 1023 && "
          "mcopy -i hd.img@@$((at * 512)) f ::/AT$at.EXE; done"));
  std::map<uint64_t, int> numbers = SfdiskNumbers("hd.img");
  UseDrives("C=" + Path("hd.img") + ";A=" + Path("fd.img"));
  const std::pair<const char*, uint64_t> files[] = {{"C:\\AT2048.EXE", 2048},
                                                    {"D:\\AT20480.EXE", 20480},
                                                    {"E:\\AT36864.EXE", 36864},
                                                    {"F:\\AT40960.EXE", 40960}};
  for (const auto& [dosPath, start] : files) {
    char provenance[256];
    size_t imageLength = 0;
    ASSERT_TRUE(ImageProvenance(dosPath, provenance, sizeof provenance, &imageLength)) << dosPath;
    EXPECT_EQ(imageLength, Path("hd.img").size());
    EXPECT_EQ(provenance,
              Path("hd.img") + ":" + std::to_string(numbers[start]) + "::" + (dosPath + 2))
        << dosPath;
  }
  EXPECT_EQ(numbers[36864], 7);
  // A diskette keeps IMAGE::PATH.
  char provenance[256];
  size_t imageLength = 0;
  ASSERT_TRUE(ImageProvenance("A:\\ZZ.COM", provenance, sizeof provenance, &imageLength));
  EXPECT_EQ(provenance, Path("fd.img") + "::\\ZZ.COM");
}

// Every search, read and free-space call over a whole image, as a scan makes them.
void WalkAll(const std::string& dir, int* files) {
  FindRecord record;
  for (bool more = DosFindFirst((dir + "*.*").c_str(), 0xFF, &record); more;
       more = DosFindNext(&record)) {
    if (record.name[0] == '.' || (record.attribute & kAttrLabel)) continue;
    if (record.attribute & kAttrDirectory) {
      FindRecord aside = record;
      WalkAll(dir + record.name + "\\", files);
      record = aside;
      continue;
    }
    int handle = DosOpenFile((dir + record.name).c_str(), "rb");
    ASSERT_GE(handle, 0) << dir << record.name;
    char piece[512];
    while (DosReadFile(handle, piece, sizeof piece) > 0) {
    }
    DosCloseFile(handle);
    ++*files;
  }
}

TEST_F(ImageDrives, ImagesAreLeftWithTheirBytesAndTimes) {
  std::string before = ReadHost("fd.img");
  struct stat was;
  ASSERT_EQ(::stat(Path("fd.img").c_str(), &was), 0);
  // An access time older than the modification, which a read would move on
  // a file system mounted with relatime.
  ASSERT_TRUE(Run("touch -a -d '2001-01-01' fd.img && touch -m -d '2002-02-02' fd.img"));
  ASSERT_EQ(::stat(Path("fd.img").c_str(), &was), 0);
  UseDrives("A=" + Path("fd.img"));
  int files = 0;
  WalkAll("A:\\", &files);
  EXPECT_EQ(files, 4);
  DosGetDiskFreeSpace(1);
  PosixLoadDriveMap();
  struct stat now;
  ASSERT_EQ(::stat(Path("fd.img").c_str(), &now), 0);
  EXPECT_EQ(ReadHost("fd.img"), before);
  EXPECT_EQ(now.st_mtim.tv_sec, was.st_mtim.tv_sec);
  EXPECT_EQ(now.st_ctim.tv_sec, was.st_ctim.tv_sec);
  EXPECT_EQ(now.st_atim.tv_sec, was.st_atim.tv_sec);
}

}  // namespace
