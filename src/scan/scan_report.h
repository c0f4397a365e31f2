// What the scan reports as it goes: the walk and the archive readers call
// these once per event and never draw anything themselves. What is shown for
// each event (the ScanWindow by display mode, or the progress line of a run
// without the screen) is decided by the display, dialogue/scan_display.cpp.
#pragma once

void ReportDirectoryEntered(const char* path);
void ReportProgramFile(const char* path, const char* namePart, const char* extension);
void ReportOtherFile(const char* path, const char* namePart, const char* extension);
// An archive, counted, before it is opened, by its full name.
void ReportArchive(const char* fullName);
// One member of the archive; program is set for a member whose MemberLine
// has just been written.
void ReportArchiveMember(const char* path, const char* namePart, const char* extension,
                         const char* memberPart, const char* memberExtension, bool program);
// The running counts changed: called after every file.
void ReportRunningCounts();
