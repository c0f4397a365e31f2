// Volume labels: what libblkid finds on a file system image, and the DOS
// form of a host label.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/skip.h"
#include "dos_test_tree.h"
#include "platform/posix/hostfs/drive_table.h"

namespace {

class DriveLabel : public DosTree {};

TEST_F(DriveLabel, LabelOfAnExt4ImageInDosForm) {
  std::string image = Path("disk.img");
  std::string make = "PATH=$PATH:/usr/sbin:/sbin mke2fs -q -F -t ext4 -L 'Backup 2024-x' " + image +
                     " 1024 >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) SKIP_OR_FAIL("mke2fs could not make an image");
  std::string label = ProbedVolumeLabel(image);
  EXPECT_EQ(label, "Backup 2024-x");
  EXPECT_EQ(DosLabelText(label), "BACKUP_2024");
}

TEST_F(DriveLabel, NoLabelWhereThereIsNoFileSystem) {
  MakeFile("plain.img", std::string(4096, 'z'));
  EXPECT_EQ(ProbedVolumeLabel(Path("plain.img")), "");
  EXPECT_EQ(HostVolumeLabel("nas:/export"), "");  // a share has no device to probe
}

TEST(DosLabel, UpperCasedCutAndLimitedToDosCharacters) {
  const char* const cases[][2] = {
      {"mydisk", "MYDISK"},
      {"Eleven char", "ELEVEN_CHAR"},
      {"much longer label", "MUCH_LONGER"},
      {"disk.num.ber", "DISK_NUM_BE"},
      {"caf\xC3\xA9", "CAF_"},
  };
  for (const auto& c : cases) EXPECT_EQ(DosLabelText(c[0]), c[1]) << c[0];
}

}  // namespace
