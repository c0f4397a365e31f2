// One hard disk: its own listing page, the walk of its whole tree and the
// DriveSummary of capacity, free space and what the walk counted on it.
#pragma once

void ScanDrive(int drive);  // 1 = A:
