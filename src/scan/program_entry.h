// The program file entry: one program file the walk found (.COM .EXE .BAT
// .PIF .APP .ACC), counted in files and its type and reported with its
// directory entry's facts; its receivers write the ProgramLine and the CSV
// row and show it in the ScanWindow.
#pragma once
#include <cstdint>

void RecordProgramFile(const char* path, const char* namePart, const char* extension, uint64_t size,
                       uint16_t date, uint16_t time, uint8_t attribute);
