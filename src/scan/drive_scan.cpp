#include "scan/drive_scan.h"

#include <cstdio>
#include <cstring>

#include "platform/dos.h"
#include "platform/host.h"
#include "report/page_layout.h"
#include "scan/tree_walk.h"
#include "scan/unreadable_parts.h"
#include "state/run_state.h"

namespace {

constexpr char kOneSectorClusters[] =
    "clusters of one sector each, as on diskettes and RAM disks: the drive was passed over";
constexpr char kNotAudited[] = "%s; the drive was not audited";
constexpr char kNoSuchDrive[] = "not a drive of this run";

// A drive passed over is named: one whose clusters are single sectors
// (DOS-era audits left diskettes and RAM disks out), one that the host has
// but cannot read, and one asked for by letter that is no drive at all.
// Letters that are no drive are passed over without a word when every
// local hard disk was asked for.
void NoteDrivePassedOver(int drive, const DiskFreeSpace& space) {
  if (space.sectorsPerCluster != kInvalidDrive) {
    NoteDriveNotAudited(drive, kOneSectorClusters);
    return;
  }
  const char* why = HostDriveProblem(drive);
  if (!why && runOptions.drive[0] != '\0') why = kNoSuchDrive;
  if (!why) return;
  char reason[512];
  std::snprintf(reason, sizeof reason, kNotAudited, why);
  NoteDriveNotAudited(drive, reason);
}

// What the walk added to the run totals since the baseline.
void CountDrive() {
  for (auto field : kCounterFields) driveCounts.*field = runTotals.*field - driveBaseline.*field;
}

// Capacity and free space are 64-bit products, so disks larger than 2 GB
// show their true size.
void WriteDriveSummary(const char* driveName, const DiskFreeSpace& space) {
  const AuditCounters& d = driveCounts;
  uint64_t cluster = uint64_t{space.sectorsPerCluster} * space.bytesPerSector;
  long others =
      static_cast<long>(d.files - (d.exe + d.com + d.bat + d.pif + d.zip + d.arc + d.pak));
  ListingWrite("\r\n");
  ListingWrite("Drive %s '%s'   Capacity: %9llu   Free Space: %9llu\r\n", driveName, volumeLabel,
               static_cast<unsigned long long>(cluster * space.totalClusters),
               static_cast<unsigned long long>(cluster * space.freeClusters));
  ListingWrite("Directories: %ld  Files: %ld\r\n", long{d.directories}, long{d.files});
  ListingWrite("File types: EXE=%ld, COM=%ld, BAT=%ld, PIF=%ld\r\n", long{d.exe}, long{d.com},
               long{d.bat}, long{d.pif});
  ListingWrite("            ZIP=%ld, ARC=%ld, PAK=%ld, Others=%ld\r\n", long{d.zip}, long{d.arc},
               long{d.pak}, others);
  if (runOptions.explodeArchives[0] == 'N') {
    ListingWrite("Found in archives: Not checked\r\n");
  } else {
    ListingWrite("Found in archives: EXE=%ld, COM=%ld, BAT=%ld, PIF=%ld, ", long{d.archiveExe},
                 long{d.archiveCom}, long{d.archiveBat}, long{d.archivePif});
    ListingWrite("Others=%ld\r\n", long{d.archiveOthers});
  }
  ListingWrite("\r\n");
}

}  // namespace

void ScanDrive(int drive) {
  DiskFreeSpace space = DosGetDiskFreeSpace(drive);
  if (space.sectorsPerCluster == kInvalidDrive ||
      static_cast<int16_t>(space.sectorsPerCluster) < 2) {
    NoteDrivePassedOver(drive, space);
    return;
  }
  StartPage(ColumnHeadings::kWith);
  std::snprintf(volumeLabel, sizeof volumeLabel, "No label");
  ++diskNumber;
  char driveName[3] = {static_cast<char>(drive + 0x40), ':', '\0'};
  std::snprintf(scanPath, sizeof scanPath, "%s\\", driveName);
  driveBaseline = runTotals;
  WalkDirectory();
  MakeRoomForSummary();
  CountDrive();
  WriteDriveSummary(driveName, space);
}
