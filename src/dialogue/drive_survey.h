// The drive prompt of every run: asks DOS which drives exist, which are
// removable or remote and how large they are, fills driveTable, shows the
// drive table and sets runOptions.drive from the operator's answer.
#pragma once

void SelectDrive();
// The survey alone, without the screen: driveTable refreshed from DOS.
void SurveyDrives();
