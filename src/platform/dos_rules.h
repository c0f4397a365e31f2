// DOS's rules for directory searches, the same on every platform: 8.3 names
// as the 11 blank-padded characters DOS compares, search patterns with '*'
// and '?', and which entries an attribute mask lets through. Used by the
// directory searches of the Linux layer (host directories and disk images)
// and of the simulated PC.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

// A character as DOS upper-cases it in names: a-z only. The one rule of
// upper-casing for names, answers and digests alike.
constexpr char DosUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// Text upper-cased by DosUpper, every other byte kept.
inline std::string DosUpperText(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = DosUpper(c);
  return upper;
}

// The name of a label's directory entry: DOS writes a label longer than 8
// characters as NAME.EXT.
std::string DosLabelEntryName(const std::string& label);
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

// Find Next over a directory's entries: the first one at or after the
// record's position that its search wants, copied into the record; false,
// with the position at the end, when none is left. An Entry has name[13]
// (NAME.EXT, terminated), padded[11], attribute, time, date and size.
template <class Entry>
bool DosSearchNext(const std::vector<Entry>& entries, FindRecord* record) {
  static_assert(sizeof Entry::name == sizeof record->name);
  // "*.*" matches every name.
  bool anyName = std::memcmp(record->searchPattern, "???????????", 11) == 0;
  for (uint32_t i = record->position; i < entries.size(); ++i) {
    const Entry& entry = entries[i];
    if (!DosSearchWants(entry.attribute, record->searchMask) ||
        (!anyName && !DosNameMatches(record->searchPattern, entry.padded)))
      continue;
    record->position = i + 1;
    record->attribute = entry.attribute;
    record->time = entry.time;
    record->date = entry.date;
    record->size = entry.size;
    std::memcpy(record->name, entry.name, sizeof record->name);
    return true;
  }
  record->position = static_cast<uint32_t>(entries.size());
  return false;
}
