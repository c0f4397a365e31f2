// The ProgramLine of one program file (.COM .EXE .BAT .PIF .APP .ACC):
// counted, written to the listing (a new page first when full) and shown in
// the ScanWindow in display modes A and P. A failed write is fatal.
#pragma once
#include <cstdint>

// The date and time columns are made from the entry's DOS words, which also
// give the CSV row its date and time.
void WriteProgramLine(const char* path, const char* namePart, const char* extension, uint64_t size,
                      uint16_t date, uint16_t time, uint8_t attribute);
void FormatAttributes(uint8_t attribute);  // fills attrText
