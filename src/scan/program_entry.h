// The ProgramLine of one program file (.COM .EXE .BAT .PIF .APP .ACC):
// counted, written to the listing (a new page first when full) and shown in
// the ScanWindow in display modes A and P. A failed write is fatal.
#pragma once
#include <cstdint>

void WriteProgramLine(const char* path, const char* namePart, const char* extension, uint64_t size,
                      const char* dateText, const char* timeText, uint8_t attribute);
// The walk's entry: the same line from the entry's DOS date and time words,
// which also give the CSV row its date and time.
void WriteProgramEntry(const char* path, const char* namePart, const char* extension, uint64_t size,
                       uint16_t date, uint16_t time, uint8_t attribute);
void FormatAttributes(uint8_t attribute);  // fills attrText
