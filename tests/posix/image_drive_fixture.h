// The image drives' fixture: a 1.44M diskette made by mtools (TOOLDISK:
// ZZ.COM, README, UTIL\TOOL.EXE, a hidden system SECRET.SYS and a hidden
// HIDDEN directory) and the drive map set for a test, with helpers that
// search and read through the DOS services. For the image drive tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/skip.h"
#include "image_fixture.h"
#include "platform/dos.h"
#include "platform/posix/layer_state.h"
#include "platform/posix/posix_internal.h"

class ImageDrives : public ImageFixture {
 protected:
  void SetUp() override {
    ImageFixture::SetUp();
    if (!test::HaveTool("mformat")) SKIP_OR_FAIL("mtools is not installed");
    ASSERT_TRUE(
        Run("mformat -i fd.img -C -f 1440 -v TOOLDISK :: && printf 'MZ-tool' > t && "
            "printf 'read me' > r && touch -d '1993-02-03 04:05:06' t r && "
            "mcopy -m -i fd.img t ::/ZZ.COM && mcopy -m -i fd.img r ::/README && "
            "mmd -i fd.img ::/UTIL && mcopy -m -i fd.img t ::/UTIL/TOOL.EXE && "
            "mcopy -m -i fd.img t ::/SECRET.SYS && mattrib -i fd.img +h +s ::/SECRET.SYS && "
            "mmd -i fd.img ::/HIDDEN && mattrib -i fd.img +h ::/HIDDEN"));
  }
  void TearDown() override {
    ::unsetenv("TALVIKON_DRIVES");
    PosixResetLayer();
    ImageFixture::TearDown();
  }
  void UseDrives(const std::string& map) {
    ::setenv("TALVIKON_DRIVES", map.c_str(), 1);
    PosixResetLayer();
    ::testing::internal::CaptureStderr();
    PosixLoadDriveMap();
    warnings = ::testing::internal::GetCapturedStderr();
  }
  // "NAME attr;" for every entry a search returns.
  static std::string Found(const char* pattern, uint8_t mask) {
    std::string text;
    FindRecord record;
    for (bool more = DosFindFirst(pattern, mask, &record); more; more = DosFindNext(&record)) {
      char line[32];
      std::snprintf(line, sizeof line, "%s %02X;", record.name, record.attribute);
      text += line;
    }
    return text;
  }
  static std::string ReadWhole(const char* name) {
    int handle = DosOpenFile(name, "rb");
    if (handle < 0) return "error " + std::to_string(errorNumber);
    std::string bytes;
    char piece[3];
    long got;
    while ((got = DosReadFile(handle, piece, sizeof piece)) > 0) bytes.append(piece, got);
    EXPECT_EQ(DosCloseFile(handle), 0);
    return bytes;
  }
  std::string warnings;
};
