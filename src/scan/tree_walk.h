// The depth-first walk from scanPath: counts directories and files, hands
// each file to the handler of its class (program file, ZIP, ARC, PAK, other)
// and keeps the ScanWindow and the running counts up to date.
#pragma once
#include <cstdint>

void WalkDirectory();
void EnterDirectory(const char* path);
void RecordVolumeLabel(const char* namePart, const char* extension);
void NoteOtherFile(const char* path, const char* namePart, const char* extension);
