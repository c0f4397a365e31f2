// Archive inspection: every ZIP, ARC and PAK file is counted; when the run
// explodes archives, its member headers (never its data) are walked, every
// member is counted by extension and program members get a MemberLine.
#pragma once
#include <cstdint>

void ListZipMembers(const char* path, const char* namePart, const char* extension);
void ListArcMembers(const char* path, const char* namePart, const char* extension);
void ListPakMembers(const char* path, const char* namePart, const char* extension);
// One member of any of the three kinds, in file order.
void RecordArchiveMember(const char* path, const char* namePart, const char* extension,
                         const char* storedName, uint64_t size, uint16_t date, uint16_t time);
