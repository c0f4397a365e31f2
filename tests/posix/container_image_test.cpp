// Disk images inside VHD, VHDX, VMDK, QCOW and E01 containers: the bytes
// read through the container module equal the raw image the container was
// made from, and damaged or incomplete containers give one-line reasons.
// Fixtures are made by qemu-img and ewfacquire from raw images made by
// sfdisk, mkfs.fat and mtools.
#include "platform/posix/containers/container_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/scratch.h"
#include "common/skip.h"
#include "images/disk_image.h"
#include "platform/posix/containers/reader/container_libs.h"
#include "platform/posix/imagefs/image_bytes.h"
#include "platform/posix/imagefs/image_drives.h"

namespace {

using Bytes = std::vector<uint8_t>;

using test::HaveTool;

// The directory comes from the variable that SetUpTestSuite sets and TearDownTestSuite removes, so
// this works between those two calls. Commands name their files relative to that directory, while
// the C++ side uses Path.
bool Shell(const std::string& command) {
  return test::ShellInUtc(::getenv("CONTAINER_FIXTURES"), command, true);
}

// A file that cannot be opened gives an empty vector and no error, so a comparison proves
// something only when one side is known to hold bytes.
Bytes ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every byte of the disk a container holds, read in 64 KiB pieces; empty
// with *reason on a failed open or read.
Bytes ReadWholeDisk(const std::string& path, std::string* reason) {
  ContainerHandle image = OpenContainer(path, reason);
  if (!image) return {};
  Bytes disk(ContainerMediaSize(*image));
  // The full 65536 bytes are asked for even at the end, which relies on ReadContainer cutting a
  // read at the end of the disk. A disk of 1474560 bytes is 22.5 pieces, so the last call has room
  // for 32768 bytes. A short count is not a failure here; bytes not delivered stay zero.
  for (uint64_t at = 0; at < disk.size(); at += 65536) {
    if (ReadContainer(*image, at, disk.data() + at, 65536, reason) < 0) return {};
  }
  return disk;
}

// The fixtures, made once for the whole suite in a temporary directory.
class Containers : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. When a tool is missing it records the name and
  // returns before making anything, and SetUp then reports the list for each test.
  static void SetUpTestSuite() {
    scratch = std::make_unique<test::TempDir>("talvikon-containers");
    dir = scratch->path();
    ::setenv("CONTAINER_FIXTURES", dir.c_str(), 1);
    // The string is static, so a repeated run of the suite in one process would otherwise append
    // to the old list.
    toolsMissing.clear();
    // These tools are needed by the common fixtures. ewfacquire and qemu-io are asked for in the
    // tests that use them, so their absence doesn't stop the others.
    for (const char* tool : {"sfdisk", "mkfs.fat", "mcopy", "mformat", "qemu-img"}) {
      if (!HaveTool(tool)) toolsMissing += std::string(" ") + tool;
    }
    if (!toolsMissing.empty()) return;
    // A partitioned disk: one FAT16 partition with a program and 3 MB of
    // random bytes, so that an E01 set of 1 MiB segments has three.
    ASSERT_TRUE(Shell("truncate -s 8M disk.img && echo 'start=2048, type=6' | sfdisk -q disk.img"));
    // The numbers belong together: the partition starts at sector 2048, which is byte 1048576, the
    // offset given to mcopy below. The 8192 KiB disk less that 1024 KiB leaves the 7168 KiB block
    // count. One sector per cluster gives about 14000 clusters, enough for FAT16.
    ASSERT_TRUE(Shell("mkfs.fat -F 16 -s 1 -n CONTAINED --offset 2048 disk.img 7168"));
    // The random data differs from run to run, so tests compare with raw and not with stored
    // values.
    ASSERT_TRUE(Shell("printf 'MZ program' > TOOL.EXE && head -c 3000000 /dev/urandom > DATA.BIN"));
    ASSERT_TRUE(Shell("mcopy -m -i disk.img@@1048576 TOOL.EXE DATA.BIN ::/"));
    // A 1.44 MB diskette with no partition table.
    ASSERT_TRUE(
        Shell("mformat -i floppy.img -C -f 1440 -v FLOPPY :: && mcopy -m -i floppy.img "
              "TOOL.EXE ::/"));
    // Read after the last write to disk.img. The tests measure containers against this copy, so
    // none of them may change disk.img; they use it as a source to convert.
    raw = ReadHost(dir + "/disk.img");
  }
  static void TearDownTestSuite() {
    scratch.reset();
    ::unsetenv("CONTAINER_FIXTURES");
  }
  void SetUp() override {
    if (!toolsMissing.empty()) SKIP_OR_FAIL("missing tools:" << toolsMissing);
  }
  static std::string Path(const std::string& name) { return dir + "/" + name; }
  static bool NeedEwfacquire() { return HaveTool("ewfacquire"); }
  // A 3-segment E01 set of the disk, named disk.E01 to disk.E03 in subdir.
  static void MakeSplitSet(const std::string& subdir) {
    // 3000000 random bytes do not shrink under deflate and fill 2.86 segments of 1 MiB, hence
    // three files. ASSERT_TRUE leaves this helper alone, not the calling test, which goes on after
    // a failed command.
    ASSERT_TRUE(Shell("mkdir -p " + subdir + " && ewfacquire -u -q -c deflate:fast -S 1MiB -t " +
                      subdir + "/disk disk.img"));
  }

  // Static because GoogleTest makes a new fixture object for each test, while the directory and
  // the raw disk are to be made once. Files made by one test stay for the next, so the tests use
  // names of their own.
  static std::unique_ptr<test::TempDir> scratch;
  static std::string dir;
  static std::string toolsMissing;
  static Bytes raw;
};
std::unique_ptr<test::TempDir> Containers::scratch;
std::string Containers::dir;
std::string Containers::toolsMissing;
Bytes Containers::raw;

// A container to make and the kind it must be recognised as. The command may leave further files
// beside the one named, such as an extent or a parent; the test opens the named one.
struct Conversion {
  const char* made;  // container file name
  const char* command;
  ContainerKind kind;
};

// The VHD rows need force_size=on: without it qemu-img rounds the size to a disk geometry, and the
// comparison with the raw disk would fail on length.
const Conversion kConversions[] = {
    {"fixed.vhd", "qemu-img convert -O vpc -o subformat=fixed,force_size=on disk.img fixed.vhd",
     ContainerKind::kVhd},
    {"dynamic.vhd", "qemu-img convert -O vpc -o force_size=on disk.img dynamic.vhd",
     ContainerKind::kVhd},
    {"disk.vhdx", "qemu-img convert -O vhdx disk.img disk.vhdx", ContainerKind::kVhdx},
    {"sparse.vmdk", "qemu-img convert -O vmdk disk.img sparse.vmdk", ContainerKind::kVmdk},
    {"stream.vmdk", "qemu-img convert -O vmdk -o subformat=streamOptimized disk.img stream.vmdk",
     ContainerKind::kVmdk},
    {"flat.vmdk", "qemu-img convert -O vmdk -o subformat=monolithicFlat disk.img flat.vmdk",
     ContainerKind::kVmdk},
    {"split.vmdk", "qemu-img convert -O vmdk -o subformat=twoGbMaxExtentSparse disk.img split.vmdk",
     ContainerKind::kVmdk},
    {"disk.qcow2", "qemu-img convert -O qcow2 disk.img disk.qcow2", ContainerKind::kQcow},
    {"packed.qcow2", "qemu-img convert -c -O qcow2 disk.img packed.qcow2", ContainerKind::kQcow},
    {"old.qcow", "qemu-img convert -O qcow disk.img old.qcow", ContainerKind::kQcow},
};

TEST_F(Containers, EveryConversionReadsBackAsTheRawDiskByteForByte) {
  for (const Conversion& c : kConversions) {
    SCOPED_TRACE(c.made);
    ASSERT_TRUE(Shell(c.command));
    // Recognition is checked before the library is asked for, so a build without that library
    // still tests the signature.
    EXPECT_EQ(ContainerKindOfFile(Path(c.made)), c.kind);
    if (!ContainerLibraryBuilt(c.kind)) continue;
    std::string reason;
    Bytes disk = ReadWholeDisk(Path(c.made), &reason);
    EXPECT_EQ(reason, "");
    // Vector equality includes the length, so a wrong media size fails even when the common bytes
    // agree. The message prints both sizes to tell the two cases apart.
    EXPECT_TRUE(disk == raw) << "media size " << disk.size() << ", raw " << raw.size();
  }
}

// The processes this one started that are still running or unreaped,
// and its open descriptors.
int ChildProcesses() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    // Process directories in /proc have names made of digits; the rest of the entries are skipped.
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The command name stands in parentheses and may itself hold spaces or a parenthesis, so
    // fields are counted from the last one. In "12 (a) b) S 77" the text after it and one space is
    // "S 77": the state, then the parent.
    size_t close = text.rfind(')');
    // A process can end between the listing and the read, which leaves the text empty; it is then
    // not counted.
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 2));
    std::string state;
    pid_t parent = 0;
    if ((fields >> state >> parent) && parent == ::getpid()) ++count;
  }
  return count;
}
int OpenDescriptors() {
  // The listing holds a descriptor of its own while it is counted. That adds the same amount to
  // each call, so results are meant to be compared with one another and not taken as absolute
  // numbers.
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator{}));
}

TEST_F(Containers, ImagesLeaveNoReaderProcessNorOpenFileBehind) {
  ASSERT_TRUE(Shell("qemu-img convert -O qcow2 disk.img left.qcow2"));
  // The baselines are taken after the conversion, so that whatever the shell command did is not
  // charged to the images.
  const int processes = ChildProcesses();
  const int descriptors = OpenDescriptors();
  std::vector<const char*> names = {"disk.img", "floppy.img"};
  // A build without libqcow checks the raw images alone.
  if (ContainerLibraryBuilt(ContainerKind::kQcow)) names.push_back("left.qcow2");
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // Three rounds for each image: the unique_ptr destroys the DiskImage at the end of a round,
    // and the counts below are taken once the last one is gone. A leak of one descriptor per
    // opening would show as a difference of three.
    for (int i = 0; i < 3; ++i) {
      // The drive map's check opens the image and lets it go again.
      EXPECT_EQ(ImageProblem(Path(name)), nullptr);
      auto image = std::make_unique<DiskImage>();
      ASSERT_EQ(OpenDiskImage(Path(name), image.get()), 0);
      EXPECT_NE(image->kind, ImageKind::kNone);
    }
    EXPECT_EQ(ChildProcesses(), processes);
    EXPECT_EQ(OpenDescriptors(), descriptors);
  }
}

TEST_F(Containers, EvidenceFileAndSplitSetReadBackAsTheRawDisk) {
  if (!ContainerLibraryBuilt(ContainerKind::kEwf))
    SKIP_WITHOUT_LIBRARY(ContainerLibraryName(ContainerKind::kEwf));
  if (!NeedEwfacquire()) SKIP_OR_FAIL("ewfacquire missing");
  ASSERT_TRUE(Shell("mkdir -p one && ewfacquire -u -q -c deflate:fast -t one/disk disk.img"));
  MakeSplitSet("split");
  ASSERT_EQ(::access(Path("split/disk.E03").c_str(), F_OK), 0) << "the set has three segments";
  // The first segment alone is named; the reader has to find E02 and E03 beside it. Without them
  // the disk could not equal raw.
  for (const char* first : {"one/disk.E01", "split/disk.E01"}) {
    SCOPED_TRACE(first);
    EXPECT_EQ(ContainerKindOfFile(Path(first)), ContainerKind::kEwf);
    std::string reason;
    Bytes disk = ReadWholeDisk(Path(first), &reason);
    EXPECT_EQ(reason, "");
    EXPECT_TRUE(disk == raw) << "media size " << disk.size();
  }
}

TEST_F(Containers, ContainersAreLeftWithTheirBytesAndTimes) {
  ASSERT_TRUE(
      Shell("mkdir -p kept && cd kept && qemu-img convert -O qcow2 ../disk.img d.qcow2 && "
            "qemu-img convert -O vpc ../disk.img d.vhd && qemu-img convert -O vmdk -o "
            "subformat=monolithicFlat ../disk.img d.vmdk"));
  // The monolithicFlat image is two files, a descriptor and its extent, and both must stay
  // untouched.
  std::vector<std::string> files = {"kept/d.qcow2", "kept/d.vhd", "kept/d.vmdk",
                                    "kept/d-flat.vmdk"};
  if (NeedEwfacquire()) {
    MakeSplitSet("kept");
    for (const char* segment : {"kept/disk.E01", "kept/disk.E02", "kept/disk.E03"}) {
      files.push_back(segment);
    }
  }
  // The contents are saved before the times are set, because ReadHost is itself a read and could
  // move the access time.
  std::vector<Bytes> bytes;
  for (const std::string& file : files) bytes.push_back(ReadHost(Path(file)));
  // Access times older than the modification, which a read would move on a
  // file system mounted with relatime.
  std::vector<struct stat> was(files.size());
  // touch moves the change time as well, so the record is taken after both calls have run on the
  // file.
  for (size_t i = 0; i < files.size(); ++i) {
    ASSERT_TRUE(
        Shell("touch -a -d 2001-01-01 " + files[i] + " && touch -m -d 2002-02-02 " + files[i]));
    ASSERT_EQ(::stat(Path(files[i]).c_str(), &was[i]), 0);
  }
  for (const char* first : {"kept/d.qcow2", "kept/d.vhd", "kept/d.vmdk", "kept/disk.E01"}) {
    ContainerKind kind = ContainerKindOfFile(Path(first));
    if (!ContainerLibraryBuilt(kind)) continue;
    std::string reason;
    EXPECT_FALSE(ReadWholeDisk(Path(first), &reason).empty()) << reason;
  }
  // For each file the times are fetched before its contents are read again; the other way round,
  // ReadHost could cause the very change being looked for.
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    struct stat now {};
    ASSERT_EQ(::stat(Path(files[i]).c_str(), &now), 0);
    EXPECT_EQ(now.st_atim.tv_sec, was[i].st_atim.tv_sec);
    EXPECT_EQ(now.st_mtim.tv_sec, was[i].st_mtim.tv_sec);
    // Putting an access time back after a read would move the change time, so that is compared
    // too. The comparisons are in whole seconds.
    EXPECT_EQ(now.st_ctim.tv_sec, was[i].st_ctim.tv_sec);
    EXPECT_TRUE(ReadHost(Path(files[i])) == bytes[i]);
  }
}

TEST_F(Containers, VirtualPcSizeRoundedToItsGeometryKeepsTheDiskAndAddsZeros) {
  if (!ContainerLibraryBuilt(ContainerKind::kVhd))
    SKIP_WITHOUT_LIBRARY(ContainerLibraryName(ContainerKind::kVhd));
  // No force_size here, unlike in the conversion table, so the media size may come out larger than
  // the diskette's 1474560 bytes.
  ASSERT_TRUE(Shell("qemu-img convert -O vpc floppy.img floppy.vhd"));
  Bytes floppy = ReadHost(Path("floppy.img"));
  std::string reason;
  Bytes disk = ReadWholeDisk(Path("floppy.vhd"), &reason);
  ASSERT_EQ(reason, "");
  // Must stop the test when it fails: the comparison below walks the whole length of floppy
  // through disk and would run past the end of a shorter one.
  ASSERT_GE(disk.size(), floppy.size());
  EXPECT_TRUE(std::equal(floppy.begin(), floppy.end(), disk.begin()));
  // The zeros after the diskette's bytes must number as many as the bytes there, so one stray
  // value fails. If nothing was added, both sides are 0.
  EXPECT_EQ(std::count(disk.begin() + floppy.size(), disk.end(), 0),
            static_cast<long>(disk.size() - floppy.size()));
}

// The child is created empty over its parent and nothing is written to it, so the disk's contents
// can come from the base file alone. The base is named without a directory and has to be looked
// for beside the child.
TEST_F(Containers, ParentBesideTheChildIsReadThrough) {
  const Conversion chains[] = {
      {"chain/child.qcow2",
       "mkdir -p chain && qemu-img convert -O qcow2 disk.img chain/base.qcow2 && "
       "qemu-img create -q -f qcow2 -b base.qcow2 -F qcow2 chain/child.qcow2",
       ContainerKind::kQcow},
      {"chain/child.vmdk",
       "mkdir -p chain && qemu-img convert -O vmdk disk.img chain/base.vmdk && "
       "qemu-img create -q -f vmdk -b base.vmdk -F vmdk chain/child.vmdk",
       ContainerKind::kVmdk},
  };
  for (const Conversion& c : chains) {
    SCOPED_TRACE(c.made);
    if (!ContainerLibraryBuilt(c.kind)) continue;
    ASSERT_TRUE(Shell(c.command));
    std::string reason;
    EXPECT_TRUE(ReadWholeDisk(Path(c.made), &reason) == raw);
    EXPECT_EQ(reason, "");
  }
}

TEST_F(Containers, ContainerInMemoryReadsAsFromItsFile) {
  if (!ContainerLibraryBuilt(ContainerKind::kQcow))
    SKIP_WITHOUT_LIBRARY(ContainerLibraryName(ContainerKind::kQcow));
  if (!ContainerLibraryBuilt(ContainerKind::kVhdx))
    SKIP_WITHOUT_LIBRARY(ContainerLibraryName(ContainerKind::kVhdx));
  for (const char* name : {"mem.qcow2", "mem.vhdx"}) {
    // Dropping the four characters of "mem." leaves "qcow2" or "vhdx", which is also the format
    // name qemu-img takes.
    std::string format = std::string(name).substr(4);
    ASSERT_TRUE(Shell("qemu-img convert -O " + format + " disk.img " + name));
    Bytes file = ReadHost(Path(name));
    std::string reason;
    ContainerHandle image = OpenContainerInMemory(file.data(), file.size(), &reason);
    ASSERT_TRUE(image) << reason;
    Bytes disk(ContainerMediaSize(*image));
    // One call asks for the whole 8388608 bytes, where ReadWholeDisk goes in 64 KiB pieces, so
    // this also covers a read far larger than a cluster.
    EXPECT_EQ(ReadContainer(*image, 0, disk.data(), disk.size(), &reason),
              static_cast<int64_t>(raw.size()));
    EXPECT_TRUE(disk == raw) << name;
  }
}

TEST_F(Containers, QcowCutInsideItsLastClusterReadsAsQemuReadsIt) {
  if (!ContainerLibraryBuilt(ContainerKind::kQcow)) SKIP_WITHOUT_LIBRARY("libqcow");
  // The missing bytes of the last cluster read as zeros, the rest as stored.
  if (!HaveTool("qemu-io")) SKIP_OR_FAIL("qemu-io missing");
  // The disk's last sector is written last, so its cluster ends the file.
  ASSERT_TRUE(
      Shell("qemu-img convert -O qcow2 -o cluster_size=512 disk.img small.qcow2 && "
            "qemu-io -f qcow2 -c 'write -q -P 0x55 8388096 512' small.qcow2 && "
            "truncate -s -100 small.qcow2 && "
            "qemu-img convert -f qcow2 -O raw small.qcow2 small.raw"));
  std::string reason;
  Bytes disk = ReadWholeDisk(Path("small.qcow2"), &reason);
  EXPECT_EQ(reason, "");
  EXPECT_TRUE(disk == ReadHost(Path("small.raw")));
  // Guards the iterator arithmetic below, which needs at least 512 bytes at the end of disk.
  ASSERT_EQ(disk.size(), raw.size());
  // The write at 8388096 fills the last 512 bytes of the 8388608-byte disk with 0x55. Cutting 100
  // bytes off the file leaves 512 - 100 = 412 of them, and the other 100 read as zeros.
  EXPECT_EQ(std::count(disk.end() - 512, disk.end() - 100, 0x55), 412);
  EXPECT_EQ(std::count(disk.end() - 100, disk.end(), 0), 100);
}

TEST_F(Containers, SectorsBesideAClusterCutOffStillRead) {
  if (!ContainerLibraryBuilt(ContainerKind::kQcow)) SKIP_WITHOUT_LIBRARY("libqcow");
  if (!HaveTool("qemu-io")) SKIP_OR_FAIL("qemu-io missing");
  // The file is cut where the last sector's cluster starts.
  ASSERT_TRUE(
      Shell("qemu-img convert -O qcow2 -o cluster_size=512 disk.img lost.qcow2 && "
            "qemu-io -f qcow2 -c 'write -q -P 0x55 8388096 512' lost.qcow2 && "
            "at=$(qemu-img map --output=json lost.qcow2 | sed -n 's/.*start.: 8388096,.*offset.: "
            "\\([0-9]*\\).*/\\1/p') && truncate -s \"$at\" lost.qcow2"));
  std::string reason;
  ContainerHandle image = OpenContainer(Path("lost.qcow2"), &reason);
  ASSERT_TRUE(image) << reason;
  uint8_t sector[512];
  // Here the whole cluster is gone while the tables still point to it, so the read fails. This
  // differs from the test above, where part of the cluster was left and zeros filled the rest.
  EXPECT_EQ(ReadContainer(*image, raw.size() - 512, sector, 512, &reason), -1);
  std::string expected = Path("lost.qcow2") + ": QCOW image: ";
  EXPECT_EQ(reason.substr(0, expected.size()), expected) << reason;
  // The sector before it lies in another 512-byte cluster that is still in the file. Reading it
  // through the same handle shows that one failed read doesn't end the container.
  EXPECT_EQ(ReadContainer(*image, raw.size() - 1024, sector, 512, &reason), 512) << reason;
  EXPECT_TRUE(std::equal(sector, sector + 512, raw.end() - 1024));
}

TEST_F(Containers, ReadsPastTheEndOfTheDiskAreCutThere) {
  if (!ContainerLibraryBuilt(ContainerKind::kQcow))
    SKIP_WITHOUT_LIBRARY(ContainerLibraryName(ContainerKind::kQcow));
  ASSERT_TRUE(Shell("qemu-img convert -O qcow2 disk.img end.qcow2"));
  std::string reason;
  ContainerHandle image = OpenContainer(Path("end.qcow2"), &reason);
  ASSERT_TRUE(image) << reason;
  uint8_t buffer[1024];
  // 1024 bytes are asked for with 512 left, and the count returned is what was there.
  EXPECT_EQ(ReadContainer(*image, raw.size() - 512, buffer, sizeof buffer, &reason), 512);
  EXPECT_TRUE(std::equal(buffer, buffer + 512, raw.end() - 512));
  // A read that starts exactly at the end gives 0 and leaves the reason empty: the end of the disk
  // is not an error.
  EXPECT_EQ(ReadContainer(*image, raw.size(), buffer, sizeof buffer, &reason), 0);
  EXPECT_EQ(reason, "");
}

// What one read of the disk gave: the bytes, or -1 with the reason.
struct Piece {
  uint64_t at;
  int64_t got;
  std::string reason;
  Bytes bytes;
  // Compares the members one by one, so two runs are equal when their positions, counts, reason
  // texts and bytes agree.
  bool operator==(const Piece&) const = default;
};

// 200 reads of the disk in pieces of several sizes. With ahead, the reader
// is told of blocks to read ahead before each: some soon read, some never,
// some past the end, repeated, more than it keeps.
std::vector<Piece> PieceByPiece(const std::string& path, bool ahead) {
  std::vector<Piece> pieces;
  std::string reason;
  ContainerHandle image = OpenContainer(path, &reason);
  if (!image) return {Piece{0, -1, reason, {}}};
  const uint64_t size = ContainerMediaSize(*image);
  const size_t sizes[] = {512, 4096, 100000, 65536, 3, 40000};
  // A fixed seed makes the run with reading ahead visit the same positions as the run without,
  // which the comparison of the two needs.
  uint64_t seed = 7;
  for (int i = 0; i < 200; ++i) {
    // Unsigned arithmetic wraps at 64 bits by definition, so the sequence is the same on each
    // platform. The lowest bits of such a generator repeat quickly, so the position is taken from
    // bit 20 upwards. It falls inside the disk, though the read may run over its end.
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    Piece piece{(seed >> 20) % size, 0, "", Bytes(sizes[i % std::size(sizes)])};
    if (ahead) {
      std::vector<uint64_t> offsets;
      // Forty offsets 70000 bytes apart, wrapped at 100000 beyond the disk's size, so on the
      // 8388608-byte disk they can reach 8488607. The three added below are the wanted position
      // twice and the largest 64-bit value.
      for (uint64_t k = 0; k < 40; ++k) offsets.push_back((piece.at + k * 70000) % (size + 100000));
      offsets.insert(offsets.end(), {piece.at, piece.at, UINT64_MAX});
      ReadContainerAhead(*image, offsets.data(), offsets.size());
    }
    piece.got =
        ReadContainer(*image, piece.at, piece.bytes.data(), piece.bytes.size(), &piece.reason);
    // Cuts the buffer to what was delivered, and to nothing after a failure, so that leftover
    // buffer contents don't take part in the comparison.
    piece.bytes.resize(piece.got < 0 ? 0 : static_cast<size_t>(piece.got));
    pieces.push_back(piece);
  }
  return pieces;
}

TEST_F(Containers, ReadingAheadGivesTheSameBytesAndFailures) {
  ASSERT_TRUE(
      Shell("qemu-img convert -O qcow2 disk.img ahead.qcow2 && qemu-img convert -c -O qcow2 "
            "disk.img packed-ahead.qcow2 && cp ahead.qcow2 cut-ahead.qcow2 && truncate -s 600000 "
            "cut-ahead.qcow2 && qemu-img convert -O vmdk disk.img ahead.vmdk"));
  for (const char* name : {"ahead.qcow2", "packed-ahead.qcow2", "ahead.vmdk", "cut-ahead.qcow2"}) {
    SCOPED_TRACE(name);
    if (!ContainerLibraryBuilt(ContainerKindOfFile(Path(name)))) continue;
    std::vector<Piece> plain = PieceByPiece(Path(name), false);
    // Failures count as results: a read that fails without reading ahead must fail with it too,
    // and with the same reason.
    EXPECT_TRUE(PieceByPiece(Path(name), true) == plain);
    const bool cut = std::string(name) == "cut-ahead.qcow2";
    int failed = 0;
    for (const Piece& piece : plain) {
      failed += piece.got < 0;
      // A cluster cut short reads as zeros to its end, as QEMU reads it.
      if (piece.got < 0 || cut) continue;
      EXPECT_TRUE(std::equal(piece.bytes.begin(), piece.bytes.end(), raw.begin() + piece.at))
          << piece.at;
    }
    // For the file cut at 600000 bytes, more than 50 of the 200 reads have to fail, which makes
    // sure that the comparison above also covered failures.
    EXPECT_EQ(failed > 50, cut) << failed << " reads failed";
  }
}

// What fails, and the first words of its one-line reason after the path.
struct Failure {
  const char* name;
  const char* make;  // from the fixture directory
  ContainerKind kind;
  const char* reasonStart;
};

// The self-backed image is made in two steps: created with a backing file that does not exist,
// which -u permits, then pointed at itself. Opening it has to end with a reason and not follow the
// chain for ever. The orphan and the flat image are made whole and then lose a file.
const Failure kFailures[] = {
    {"cut.qcow2", "qemu-img convert -O qcow2 disk.img cut.qcow2 && truncate -s 200000 cut.qcow2",
     ContainerKind::kQcow, "QCOW image: "},
    {"cut.vhd", "qemu-img convert -O vpc disk.img cut.vhd && truncate -s 300000 cut.vhd",
     ContainerKind::kVhd, "VHD image: "},
    {"cut.vmdk", "qemu-img convert -O vmdk disk.img cut.vmdk && truncate -s 70000 cut.vmdk",
     ContainerKind::kVmdk, "VMDK image: "},
    {"orphan/child.qcow2",
     "mkdir -p orphan && qemu-img convert -O qcow2 disk.img orphan/base.qcow2 && qemu-img create "
     "-q "
     "-f qcow2 -b base.qcow2 -F qcow2 orphan/child.qcow2 && rm orphan/base.qcow2",
     ContainerKind::kQcow, "QCOW image: backing file base.qcow2 not found"},
    {"loop/self.qcow2",
     "mkdir -p loop && qemu-img create -q -f qcow2 -b other.qcow2 -F qcow2 -u loop/self.qcow2 8M "
     "&& qemu-img rebase -q -u -f qcow2 -b self.qcow2 -F qcow2 loop/self.qcow2",
     ContainerKind::kQcow, "QCOW image: backing file "},
    {"noflat/flat.vmdk",
     "mkdir -p noflat && qemu-img convert -O vmdk -o subformat=monolithicFlat disk.img "
     "noflat/flat.vmdk && rm noflat/flat-flat.vmdk",
     ContainerKind::kVmdk, "VMDK image: extent file flat-flat.vmdk not found"},
};

TEST_F(Containers, DamagedOrIncompleteContainersGiveOneLineReasonsNamingTheFile) {
  for (const Failure& f : kFailures) {
    SCOPED_TRACE(f.name);
    ASSERT_TRUE(Shell(f.make));
    // The damage must not hide the kind. Cutting the VHD removes the footer at its end, so it has
    // to be known by the copy at its start.
    EXPECT_EQ(ContainerKindOfFile(Path(f.name)), f.kind);
    if (!ContainerLibraryBuilt(f.kind)) continue;
    std::string reason;
    Bytes disk = ReadWholeDisk(Path(f.name), &reason);
    EXPECT_TRUE(disk.empty());
    std::string expected = Path(f.name) + ": " + f.reasonStart;
    EXPECT_EQ(reason.substr(0, expected.size()), expected) << reason;
    EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
  }
}

TEST_F(Containers, SplitSetWithoutItsSecondSegmentIsRefused) {
  if (!ContainerLibraryBuilt(ContainerKind::kEwf))
    SKIP_WITHOUT_LIBRARY(ContainerLibraryName(ContainerKind::kEwf));
  if (!NeedEwfacquire()) SKIP_OR_FAIL("ewfacquire missing");
  MakeSplitSet("gap");
  // The third segment stays in place, so this is a gap inside the set and not merely a shorter
  // one.
  ASSERT_EQ(::remove(Path("gap/disk.E02").c_str()), 0);
  std::string reason;
  EXPECT_TRUE(ReadWholeDisk(Path("gap/disk.E01"), &reason).empty());
  // The path appears twice: first the container that was opened, then the last segment before the
  // gap. In the next test that second name is E03, the segment cut short.
  EXPECT_EQ(reason, Path("gap/disk.E01") + ": EWF image: the segment files after " +
                        Path("gap/disk.E01") + " are missing, or a segment is cut short");
}

TEST_F(Containers, SplitSetWithATruncatedLastSegmentIsRefused) {
  if (!ContainerLibraryBuilt(ContainerKind::kEwf))
    SKIP_WITHOUT_LIBRARY(ContainerLibraryName(ContainerKind::kEwf));
  if (!NeedEwfacquire()) SKIP_OR_FAIL("ewfacquire missing");
  MakeSplitSet("short");
  ASSERT_TRUE(Shell("truncate -s 100000 short/disk.E03"));
  std::string reason;
  EXPECT_TRUE(ReadWholeDisk(Path("short/disk.E01"), &reason).empty());
  EXPECT_EQ(reason, Path("short/disk.E01") + ": EWF image: the segment files after " +
                        Path("short/disk.E03") + " are missing, or a segment is cut short");
}

TEST_F(Containers, FilesThatAreNoContainerAreRefusedAsSuch) {
  // A blocking open of the pipe would wait for a writer that doesn't come and hang the test, so
  // its type has to be found out without that.
  ASSERT_TRUE(Shell("mkfifo pipe.qcow2 && : > empty.vhd"));
  for (const char* name : {"disk.img", "floppy.img", "empty.vhd", "TOOL.EXE"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ContainerKindOfFile(Path(name)), ContainerKind::kNone);
    std::string reason;
    EXPECT_FALSE(OpenContainer(Path(name), &reason));
    EXPECT_EQ(reason, Path(name) + ": not a disk image container");
  }
  std::string reason;
  EXPECT_EQ(ContainerKindOfFile(Path("pipe.qcow2")), ContainerKind::kNone);
  EXPECT_FALSE(OpenContainer(Path("pipe.qcow2"), &reason));
  // The pipe is refused for its file type, with another message than the regular files above,
  // whose contents match no signature.
  EXPECT_EQ(reason, Path("pipe.qcow2") + ": not a regular file that can be read");
}

TEST_F(Containers, KindsWhoseLibraryIsNotBuiltNameTheMissingLibrary) {
  ASSERT_TRUE(
      Shell("qemu-img convert -O qcow2 disk.img lib.qcow2 && qemu-img convert -O vpc "
            "disk.img lib.vhd && qemu-img convert -O vmdk disk.img lib.vmdk"));
  for (const char* name : {"lib.qcow2", "lib.vhd", "lib.vmdk"}) {
    ContainerKind kind = ContainerKindOfFile(Path(name));
    // The reverse of the check in the other tests: kinds that can be read are passed over, so a
    // build with these libraries has no message to compare here.
    if (ContainerLibraryBuilt(kind)) continue;
    std::string reason;
    EXPECT_FALSE(OpenContainer(Path(name), &reason));
    EXPECT_EQ(reason, Path(name) + ": " + ContainerKindName(kind) +
                          " image, but this build has no " + ContainerLibraryName(kind) +
                          " to read it");
  }
}

// A QCOW version 1 header with clusters of one byte and one compressed
// cluster: libqcow follows a null pointer reading it. Without the cluster,
// a disk of zeros.
Bytes QcowThatCrashesItsLibrary(bool crashing = true) {
  // 8192 bytes are just enough: the L2 table starts at 1000h, and 9 bits give 512 entries of 8
  // bytes, which end at 2000h. Numbers in the header and the tables are big-endian.
  Bytes file(8192, 0);
  const uint8_t header[] = {'Q', 'F', 'I', 0xfb, 0, 0, 0, 1};
  std::copy(std::begin(header), std::end(header), file.begin());
  // The size field takes bytes 18h to 1fh, so a 1 at 1dh has two bytes below it and is worth
  // 65536.
  file[0x1d] = 0x01;  // 64 KiB disk
  file[0x21] = 0x09;  // cluster bits 0, L2 bits 9
  file[0x2f] = 0x30;  // L1 table at 30h
  file[0x36] = 0x10;  // L1[0]: L2 table at 1000h
  if (crashing) {
    // Entry 5 lies at 1000h + 5 * 8 = 1028h, and its top bit marks the cluster as compressed. With
    // clusters of one byte it covers byte 5 of the disk, so a read from offset 0 reaches it.
    file[0x1028] = 0x80;  // L2[5]: a compressed cluster
    file[0x102e] = 0x08;
  }
  return file;
}

TEST(ContainerReader, LibraryThatCrashesEndsOnlyItsReaderWithAReason) {
  if (!ContainerLibraryBuilt(ContainerKind::kQcow)) SKIP_WITHOUT_LIBRARY("libqcow");
  Bytes file = QcowThatCrashesItsLibrary();
  std::string reason;
  ContainerHandle image = OpenContainerInMemory(file.data(), file.size(), &reason);
  // Opening has to succeed, since the header is well formed; the crash comes with the first read
  // that meets the compressed cluster.
  ASSERT_TRUE(image) << reason;
  Bytes disk(ContainerMediaSize(*image));
  EXPECT_EQ(ReadContainer(*image, 0, disk.data(), disk.size(), &reason), -1);
  EXPECT_EQ(reason, "(memory): QCOW image: the library crashed on this container (signal 11)");
  // Cleared so that the second check proves the reason is given anew and is not left from the
  // first call.
  reason.clear();
  EXPECT_EQ(ReadContainer(*image, 0, disk.data(), 512, &reason), -1) << "the container stays ended";
  EXPECT_EQ(reason, "(memory): QCOW image: the library crashed on this container (signal 11)");
}

TEST(ContainerReader, ReaderProcessesEndWithTheirContainers) {
  if (!ContainerLibraryBuilt(ContainerKind::kQcow)) SKIP_WITHOUT_LIBRARY("libqcow");
  Bytes crashing = QcowThatCrashesItsLibrary();
  Bytes zeros = QcowThatCrashesItsLibrary(false);
  std::vector<ContainerHandle> open;
  for (int i = 0; i < 20; ++i) {
    std::string reason;
    // The fourth of twenty containers gets the crashing file; the others are disks of zeros.
    Bytes& file = i == 3 ? crashing : zeros;
    open.push_back(OpenContainerInMemory(file.data(), file.size(), &reason));
    ASSERT_TRUE(open.back()) << reason;
  }
  uint8_t sector[512];
  std::string reason;
  EXPECT_EQ(ReadContainer(*open[3], 0, sector, sizeof sector, &reason), -1);  // one crashes
  // The neighbour opened after the crashing one must still answer. The read takes the last sector
  // of its 65536 bytes.
  EXPECT_EQ(ReadContainer(*open[4], 65536 - 512, sector, sizeof sector, &reason), 512) << reason;
  EXPECT_EQ(std::count(std::begin(sector), std::end(sector), 0), 512);
  open.clear();
  errno = 0;
  // With WNOHANG, 0 would mean that a child still runs and a positive number that one had ended
  // unreaped. -1 with ECHILD means that this process has no children at all, so tests that run
  // before in the same process must not leave any either.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "no reader process is left";
  EXPECT_EQ(errno, ECHILD);
}

TEST(ContainerErrors, BacktraceBecomesWhatFailedAndItsInnermostCause) {
  // The library lists the innermost error first. The last line gives the main text and the first
  // the cause in parentheses, without function names and final full stops; the line between is
  // dropped. A single line gets no parentheses. The tab and the escape character each become a
  // space.
  const char* const cases[][2] = {
      {"libvhdi_file_footer_read_data: unsupported signature.\n"
       "libvhdi_internal_file_open_read: unable to read file footer.\n"
       "libvhdi_file_open: unable to open file: d.vhd.\n",
       "unable to open file: d.vhd (unsupported signature)"},
      {"libewf_handle_open: invalid number of files zero or less.",
       "invalid number of files zero or less"},
      {"plain text\twith a tab\x1b[2J", "plain text with a tab [2J"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LibraryErrorLine(c[0]), c[1]) << c[0];
  // A text of 500 characters is cut to 200.
  EXPECT_EQ(LibraryErrorLine(std::string(500, 'x').c_str()).size(), 200u);
}

TEST(ContainerKind, SignaturesAtTheStartOrInTheVirtualPcFooter) {
  struct Case {
    std::string head;
    std::string tail;
    ContainerKind kind;
  };
  // 8 signature bytes and 504 zeros make the 512 bytes of a whole footer.
  std::string footer = "conectix" + std::string(504, '\0');
  // Heads with zero bytes are built with an explicit length, as a plain literal would end at the
  // first one. The refused rows are near misses: "QFI" lacks its fourth byte, and the second EVF
  // row has 01h where the accepted one has 00h.
  const Case cases[] = {
      {"vhdxfile" + std::string(56, 'x'), "", ContainerKind::kVhdx},
      {std::string("QFI\xfb\0\0\0\3", 8), "", ContainerKind::kQcow},
      {"KDMV", "", ContainerKind::kVmdk},
      {"COWD", "", ContainerKind::kVmdk},
      {"# Disk DescriptorFile\nversion=1\n", "", ContainerKind::kVmdk},
      {std::string("EVF\x09\x0d\x0a\xff\x00\x01", 9), "", ContainerKind::kEwf},
      {std::string(64, '\0'), std::string(1000, 'x') + footer, ContainerKind::kVhd},
      {std::string(64, '\0'), footer.substr(0, 511), ContainerKind::kVhd},  // Virtual PC 2004
      {footer.substr(0, 64), std::string(512, '\0'), ContainerKind::kVhd},  // dynamic header copy
      {std::string("\xeb\x3c\x90MSDOS5.0", 11), std::string(510, '\0') + "\x55\xaa",
       ContainerKind::kNone},
      {"QFI", "", ContainerKind::kNone},
      {"# Disk Descriptor", "", ContainerKind::kNone},
      {std::string("EVF\x09\x0d\x0a\xff\x01", 8), "", ContainerKind::kNone},
      {"", "", ContainerKind::kNone},
  };
  for (const Case& c : cases) {
    // Keeps the last kContainerTailBytes of a longer tail, since the footer stands at the end of
    // the file. The row with 1000 filler bytes has a tail of 1512, and keeping its beginning
    // instead could lose the footer.
    const std::string tail = c.tail.size() > kContainerTailBytes
                                 ? c.tail.substr(c.tail.size() - kContainerTailBytes)
                                 : c.tail;
    EXPECT_EQ(ContainerKindOf(reinterpret_cast<const uint8_t*>(c.head.data()), c.head.size(),
                              reinterpret_cast<const uint8_t*>(tail.data()), tail.size()),
              c.kind)
        << c.head.substr(0, 12);
  }
}

}  // namespace
