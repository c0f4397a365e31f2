// DOS's rules for directory searches, the same on every platform: 8.3 names
// as the 11 blank-padded characters DOS compares, search patterns with '*'
// and '?', and which entries an attribute mask lets through. Used by the
// directory searches of the Linux layer (host directories and disk images)
// and of the simulated PC.
#pragma once
#include <cstdint>
#include <string_view>

// "NAME.EXT" as 8 + 3 blank-padded characters; "." and ".." stay themselves.
void DosPaddedName(std::string_view name, char out[11]);
// A search pattern: letters upper-cased, '*' filling the rest of its part
// (the 8 or the 3) with '?'.
void DosSearchPattern(std::string_view text, char out[11]);
// '?' matches any character, itself included the blank of a short name.
bool DosNameMatches(const char pattern[11], const char padded[11]);
// Hidden, system and directory entries only when the mask asks for them;
// the label only when the mask has 08h, and a mask of exactly 08h returns
// the label alone (DOS 3 on).
bool DosSearchWants(uint8_t attribute, uint8_t mask);
