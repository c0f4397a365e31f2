// Drive letters from the mount table: which mounts are drives, which are
// removable or remote, and the letters they get, from sample mountinfo
// texts with a fake sysfs.
#include <linux/magic.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/skip.h"
#include "dos_test_tree.h"
#include "platform/posix/hostfs/drive_table.h"

namespace {

// Feeds mountinfo texts to ClassifyMountTable, hands the volumes it gives to DrivesFromMounts, and
// compares both results as lines of text. The sample texts need a tree to match: before
// classifying, a test makes mount points under hostRoot and, where the removable flag matters,
// links device numbers to disks under sysRoot. The last two tests use the live mount table
// instead, through PosixLoadDriveMap and FindDrive with TALVIKON_DRIVES unset.
class DriveMounts : public DosTree {
 protected:
  // Mount points under hostRoot, sysfs under sysRoot.
  void SetUp() override {
    DosTree::SetUp();
    hostRoot = Path("host");
    sysRoot = Path("sys");
    MakeDir("host");
    MakeDir("sys");
    for (const char* dir : {"sys/dev", "sys/dev/block", "sys/devices", "sys/class"}) MakeDir(dir);
  }
  // Makes the directory for a mount point one level at a time: "/mnt/share" gives host/mnt, then
  // host/mnt/share. The result of mkdir is ignored because targets share parents, so a level may
  // be there already. The target must start with a slash, since the walk begins at its second
  // character.
  void MountPoint(const std::string& target) {
    std::string path = "host";
    size_t start = 1;
    while (start <= target.size()) {
      size_t slash = target.find('/', start);
      // For the last component slash is npos; the huge count that results is cut by substr to what
      // is left of the target.
      path += "/" + target.substr(start, slash - start);
      ::mkdir(Path(path).c_str(), 0755);
      // Without this break npos + 1 would wrap to 0 and the walk would start over without end.
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
  }
  // A disk in the fake sysfs, with its removable flag, and a partition of it.
  void Disk(const std::string& name, const char* removable, const std::string& devno,
            const std::string& partition, const std::string& partitionDevno) {
    MakeDir("sys/devices/" + name);
    MakeFile("sys/devices/" + name + "/removable", removable);
    // The link under dev/block is the way from a device number in the mount table to the disk's
    // directory. An ASSERT that fails here leaves only this helper; the calling test goes on.
    ASSERT_EQ(
        ::symlink(Path("sys/devices/" + name).c_str(), Path("sys/dev/block/" + devno).c_str()), 0);
    if (partition.empty()) return;
    // The partition lies inside its disk's directory and gets no removable file of its own. For
    // 8:17 the link leads to sdb/sdb1, while the flag "1" is one level up, in sdb.
    MakeDir("sys/devices/" + name + "/" + partition);
    MakeFile("sys/devices/" + name + "/" + partition + "/partition", "1");
    ASSERT_EQ(::symlink(Path("sys/devices/" + name + "/" + partition).c_str(),
                        Path("sys/dev/block/" + partitionDevno).c_str()),
              0);
  }
  // One line per volume, in the classifier's order: target, type and source, then a word for each
  // flag that is set. A volume with neither flag ends after its source, so a flag set wrongly
  // shows up as a mismatch too.
  std::vector<std::string> Classified(const std::string& mountinfo) {
    std::vector<std::string> lines;
    for (const MountedVolume& v : ClassifyMountTable(mountinfo, sysRoot, hostRoot))
      lines.push_back(v.target + " " + v.fsType + " " + v.source +
                      (v.removable ? " removable" : "") + (v.remote ? " remote" : ""));
    return lines;
  }
  // Slot 0 is A:, slot 25 is Z:. Empty slots are left out, so a gap in the letters shows only in
  // the letters themselves.
  static std::vector<std::string> Letters(const DriveTable& drives) {
    std::vector<std::string> lines;
    for (int i = 0; i < 26; ++i)
      if (drives[i].exists)
        lines.push_back(std::string(1, static_cast<char>('A' + i)) + ": " + drives[i].root);
    return lines;
  }
  std::string hostRoot, sysRoot;
};

// In each line the third field is the device number, the fourth the part of the file system that
// is mounted and the fifth the mount point; type and source follow the lone dash. The \\040
// reaches the classifier as a backslash and three octal digits, the kernel's way to write a space,
// and must come out as "CD ROM".
const char kDesktop[] =
    "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n"
    "23 22 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
    "24 22 0:22 / /sys rw,nosuid,nodev,noexec,relatime shared:2 - sysfs sysfs rw\n"
    "25 22 0:5 / /dev rw,nosuid,relatime shared:3 - devtmpfs udev rw,size=8110000k,mode=755\n"
    "26 24 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw\n"
    "27 22 0:27 / /run rw,nosuid,nodev,noexec,relatime shared:5 - tmpfs tmpfs rw,mode=755\n"
    "28 22 8:1 / /boot/efi rw,relatime shared:6 - vfat /dev/sda1 rw,fmask=0077\n"
    "29 22 8:3 / /home rw,relatime shared:7 - ext4 /dev/sda3 rw\n"
    "30 22 7:0 / /snap/core/123 ro,nodev,relatime shared:8 - squashfs /dev/loop0 ro\n"
    "31 22 8:17 / /media/anna/STICK rw,nosuid,nodev,relatime shared:9 - vfat /dev/sdb1 rw\n"
    "32 22 0:50 / /mnt/share rw,relatime shared:10 - nfs4 nas:/export rw,vers=4.2\n"
    "33 22 11:0 / /media/anna/CD\\040ROM ro,nosuid,nodev,relatime shared:11 - iso9660 /dev/sr0 ro\n"
    "34 22 0:60 / /mnt/remote rw,nosuid,nodev,relatime shared:12 - fuse.sshfs anna@box:/ rw\n"
    "35 27 0:61 / /run/user/1000 rw,nosuid,nodev,relatime shared:13 - tmpfs tmpfs rw\n";

TEST_F(DriveMounts, DesktopWithUsbStickCdAndNetworkShares) {
  // /proc, /run/user/1000 and the snap directory are made as well, so their absence from the
  // result cannot be put down to a missing directory.
  for (const char* t : {"/boot/efi", "/home", "/snap/core/123", "/media/anna/STICK", "/mnt/share",
                        "/media/anna/CD ROM", "/mnt/remote", "/proc", "/run/user/1000"})
    MountPoint(t);
  Disk("sda", "0", "8:0", "sda2", "8:2");
  // Disk links one partition only, so the other two device numbers of sda are linked by hand. 8:1
  // leads to the disk itself, 8:3 to the directory of sda2; the removable flag found from either
  // is sda's "0".
  ASSERT_EQ(::symlink(Path("sys/devices/sda").c_str(), Path("sys/dev/block/8:1").c_str()), 0);
  ASSERT_EQ(::symlink(Path("sys/devices/sda/sda2").c_str(), Path("sys/dev/block/8:3").c_str()), 0);
  Disk("sdb", "1", "8:16", "sdb1", "8:17");
  std::vector<std::string> volumes = Classified(kDesktop);
  // /dev/sr0 counts as removable although 11:0 has no entry in the fake sysfs, so that answer
  // cannot come from a removable file.
  EXPECT_EQ(volumes, (std::vector<std::string>{
                         "/ ext4 /dev/sda2",
                         "/boot/efi vfat /dev/sda1",
                         "/home ext4 /dev/sda3",
                         "/media/anna/STICK vfat /dev/sdb1 removable",
                         "/mnt/share nfs4 nas:/export remote",
                         "/media/anna/CD ROM iso9660 /dev/sr0 removable",
                         "/mnt/remote fuse.sshfs anna@box:/ remote",
                     }));
  // The removable volumes take A: and B: in table order, though they come fourth and sixth. The
  // others, remote ones included, run on from C: in table order.
  EXPECT_EQ(
      Letters(DrivesFromMounts(ClassifyMountTable(kDesktop, sysRoot, hostRoot))),
      (std::vector<std::string>{"A: /media/anna/STICK", "B: /media/anna/CD ROM", "C: /",
                                "D: /boot/efi", "E: /home", "F: /mnt/share", "G: /mnt/remote"}));
}

// The first two literals form one mountinfo line; only the second ends in a newline.
const char kContainer[] =
    "500 400 0:45 / / rw,relatime master:1 - overlay overlay "
    "rw,lowerdir=/var/lib/docker/overlay2/l/A,upperdir=/var/lib/docker/overlay2/x/diff\n"
    "501 500 0:48 / /proc rw,nosuid,nodev,noexec,relatime - proc proc rw\n"
    "502 500 0:49 / /dev rw,nosuid - tmpfs tmpfs rw,size=65536k,mode=755\n"
    "503 502 0:50 / /dev/pts rw,nosuid,noexec,relatime - devpts devpts rw,gid=5,mode=620\n"
    "504 500 0:51 / /sys ro,nosuid,nodev,noexec,relatime - sysfs sysfs ro\n"
    "505 504 0:30 / /sys/fs/cgroup ro,nosuid,nodev,noexec,relatime - cgroup2 cgroup rw\n"
    "506 502 0:47 / /dev/mqueue rw,nosuid,nodev,noexec,relatime - mqueue mqueue rw\n"
    "507 500 254:1 /docker/volumes/data/_data /data rw,relatime - ext4 /dev/vda1 rw\n"
    "508 500 254:1 /docker/containers/abc/resolv.conf /etc/resolv.conf rw - ext4 /dev/vda1 rw\n"
    "509 500 254:1 /docker/containers/abc/hostname /etc/hostname rw - ext4 /dev/vda1 rw\n"
    "510 500 254:1 /docker/containers/abc/hosts /etc/hosts rw,relatime - ext4 /dev/vda1 rw\n"
    "511 502 0:46 / /dev/shm rw,nosuid,nodev,noexec,relatime - tmpfs shm rw,size=65536k\n";

// The three mounts below /etc show parts of 254:1 that /data does not show, so they are not
// dropped as copies of it. What sets them apart is that their mount points are plain files, which
// is why the test has to make them as files.
TEST_F(DriveMounts, ContainerWithOverlayRootAndFileBindMounts) {
  MountPoint("/data");
  MountPoint("/etc");
  for (const char* file : {"host/etc/resolv.conf", "host/etc/hostname", "host/etc/hosts"})
    MakeFile(file);
  EXPECT_EQ(Classified(kContainer),
            (std::vector<std::string>{"/ overlay overlay", "/data ext4 /dev/vda1"}));
  EXPECT_EQ(Letters(DrivesFromMounts(ClassifyMountTable(kContainer, sysRoot, hostRoot))),
            (std::vector<std::string>{"C: /", "D: /data"}));
}

// The two mounts on /mnt/x have different devices and types, so only the shared mount point can
// decide between them. The last line of the table wins.
TEST_F(DriveMounts, LaterMountOnTheSamePointHidesTheEarlier) {
  MountPoint("/mnt/x");
  const char table[] =
      "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
      "2 1 8:5 / /mnt/x rw - ext4 /dev/sda5 rw\n"
      "3 1 8:6 / /mnt/x rw - xfs /dev/sda6 rw\n";
  EXPECT_EQ(Classified(table),
            (std::vector<std::string>{"/ ext4 /dev/sda2", "/mnt/x xfs /dev/sda6"}));
}

// A bind mount shows files another drive shows already: a directory of the
// root's file system, or of another drive's, mounted elsewhere, or a whole
// file system mounted a second time. Only a mount of a part that no other
// mount shows is a drive: btrfs subvolumes side by side, directories whose
// names only begin alike.
TEST_F(DriveMounts, BindMountsOfWhatAnotherDriveShowsAreNoDrives) {
  for (const char* t :
       {"/data", "/mnt/pc", "/mnt/sub", "/mnt/again", "/home", "/srv/web", "/media/stick",
        "/media/stick2", "/mnt/stickdir", "/mnt/proj", "/mnt/a", "/mnt/projects"})
    MountPoint(t);
  // Only sdb is put in the fake sysfs; the other device numbers have no entry and their volumes
  // are expected to be fixed.
  Disk("sdb", "1", "8:16", "sdb1", "8:17");
  const char table[] =
      "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
      "2 1 8:5 / /data rw - xfs /dev/sda5 rw\n"
      "3 1 8:2 /srv/pc /mnt/pc rw - ext4 /dev/sda2 rw\n"
      "4 1 8:5 /sub /mnt/sub rw - xfs /dev/sda5 rw\n"
      "5 1 8:5 / /mnt/again rw - xfs /dev/sda5 rw\n"
      "6 1 0:40 /@home /home rw - btrfs /dev/sda6 rw,subvol=/@home\n"
      "7 1 0:40 /@web /srv/web rw - btrfs /dev/sda6 rw,subvol=/@web\n"
      "8 1 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n"
      "9 1 8:17 / /media/stick2 rw - vfat /dev/sdb1 rw\n"
      "10 1 8:17 /games /mnt/stickdir rw - vfat /dev/sdb1 rw\n"
      "11 1 0:41 /proj /mnt/proj rw - ext4 /dev/sda7 rw\n"
      "12 1 0:41 /proj/a /mnt/a rw - ext4 /dev/sda7 rw\n"
      "13 1 0:41 /projects /mnt/projects rw - ext4 /dev/sda7 rw\n";
  EXPECT_EQ(Classified(table), (std::vector<std::string>{
                                   "/ ext4 /dev/sda2",
                                   "/data xfs /dev/sda5",
                                   "/home btrfs /dev/sda6",
                                   "/srv/web btrfs /dev/sda6",
                                   "/media/stick vfat /dev/sdb1 removable",
                                   "/mnt/proj ext4 /dev/sda7",
                                   "/mnt/projects ext4 /dev/sda7",
                               }));
  // With a single removable volume B: stays empty; the fixed ones still start at C:.
  EXPECT_EQ(Letters(DrivesFromMounts(ClassifyMountTable(table, sysRoot, hostRoot))),
            (std::vector<std::string>{"A: /media/stick", "C: /", "D: /data", "E: /home",
                                      "F: /srv/web", "G: /mnt/proj", "H: /mnt/projects"}));
}

// A directory of the tree's file system bind-mounted elsewhere is in this
// host's mount table for a while, and no drive.
TEST_F(DriveMounts, ALiveBindMountIsNoDrive) {
  struct statfs fs;
  // On a tmpfs the bound directory would be missing from the drives whatever the bind mount rule
  // did, and the test would prove nothing.
  if (::statfs(root.c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC)
    SKIP_OR_FAIL(root << " is on a tmpfs, which is no drive bound or not");
  MakeDir("src");
  MakeDir("bound");
  // Bind mounting needs privileges that an ordinary user or a container often lacks.
  if (::mount(Path("src").c_str(), Path("bound").c_str(), nullptr, MS_BIND, nullptr) != 0)
    SKIP_OR_FAIL("cannot bind-mount here (" << std::strerror(errno) << ")");
  ::unsetenv("TALVIKON_DRIVES");
  PosixResetLayer();
  // The mount has to be in place before this call, as the drives are to come from a table that
  // lists it.
  PosixLoadDriveMap();
  std::vector<std::string> roots;
  // The roots are copied out as strings so that the directory can be unmounted before anything is
  // checked; a failed check then leaves no mount behind.
  for (int drive = 1; drive <= 26; ++drive)
    if (const HostDrive* host = FindDrive(drive)) roots.push_back(host->root);
  ::umount(Path("bound").c_str());
  std::string shown;
  for (const std::string& at : roots) shown += " " + at;
  // An empty list would pass the next check, so the root directory must be found first.
  EXPECT_NE(std::find(roots.begin(), roots.end(), "/"), roots.end()) << shown;
  EXPECT_EQ(std::find(roots.begin(), roots.end(), Path("bound")), roots.end()) << shown;
}

// Without a drive map the drives are those of this host's mount table, as
// the classifier reads it; which ones that gives is the host's affair.
TEST_F(DriveMounts, WithoutAMapTheDrivesComeFromTheLiveMountTable) {
  std::ifstream mountinfo("/proc/self/mountinfo");
  // Stream buffer iterators keep spaces and newlines, which the classifier needs to tell fields
  // and lines apart; the empty braces stand for the end of the stream.
  const std::string text(std::istreambuf_iterator<char>(mountinfo), {});
  ::unsetenv("TALVIKON_DRIVES");
  PosixLoadDriveMap();
  DriveTable found{};
  // FindDrive counts from 1 for A:, the table from 0. Slots it gives nothing for keep their empty
  // value and are skipped by Letters.
  for (int drive = 1; drive <= 26; ++drive)
    if (const HostDrive* host = FindDrive(drive)) found[drive - 1] = *host;
  // Only letters and roots are compared, not the flags. The table is read twice, here and by the
  // load, so a mount that comes or goes in between can make the two differ.
  EXPECT_EQ(Letters(found), Letters(DrivesFromMounts(ClassifyMountTable(text, "/sys", ""))));
}

}  // namespace
