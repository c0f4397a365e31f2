// A diskette drive given one disk after another: each search, by the same
// path as on the disk before, reads the disk now in the drive, however the
// listings and the paths resolved on the one before are kept.
#include <gtest/gtest.h>

#include <string>

#include "image_drive_fixture.h"
#include "platform/dos.h"
#include "platform/posix/imagefs/image_drives.h"

namespace {

TEST_F(ImageDrives, EachSearchReadsTheDiskNowInTheDrive) {
  // OTHER: a directory before UTIL, so that UTIL lies in another cluster,
  // and other files in both. BARE: no UTIL at all.
  ASSERT_TRUE(
      Run("mformat -i other.img -C -f 1440 -v OTHER :: && mmd -i other.img ::/PAD && "
          "mmd -i other.img ::/UTIL && mcopy -m -i other.img t ::/UTIL/OTHER.COM && "
          "mcopy -m -i other.img r ::/NOTE && mformat -i bare.img -C -f 720 -v BARE ::"));
  UseDrives("C=" + Path("fd.img"));
  // Each disk's UTIL, searched first by the path searched last on the disk
  // before, then its root, then UTIL again as a walk's directory pass does
  // (which returns the files too).
  const struct {
    const char* image;
    const char* root;
    const char* util;
  } disks[] = {
      {"fd.img", "TOOLDISK 08;ZZ.COM 20;README 20;UTIL 10;SECRET.SYS 26;HIDDEN 12;",
       ". 10;.. 10;TOOL.EXE 20;"},
      {"other.img", "OTHER 08;PAD 10;UTIL 10;NOTE 20;", ". 10;.. 10;OTHER.COM 20;"},
      {"bare.img", "BARE 08;", ""},
      {"fd.img", "TOOLDISK 08;ZZ.COM 20;README 20;UTIL 10;SECRET.SYS 26;HIDDEN 12;",
       ". 10;.. 10;TOOL.EXE 20;"},
  };
  for (const auto& disk : disks) {
    SCOPED_TRACE(disk.image);
    InsertDisketteImage(1, Path(disk.image));
    EXPECT_EQ(Found("A:\\UTIL\\*.*", 0xFF), disk.util);
    EXPECT_EQ(Found("A:\\*.*", 0xFF), disk.root);
    EXPECT_EQ(Found("A:\\UTIL\\*.*", kAttrDirectory), disk.util);
    if (disk.util[0] == '\0') {
      EXPECT_EQ(errorNumber, kDosErrPathNotFound);
    }
  }
}

}  // namespace
