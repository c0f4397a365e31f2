// DOS search rules shared by every platform.
#include "platform/dos_rules.h"

#include <cstring>

#include "platform/dos.h"

namespace {

bool IsDotName(std::string_view name) { return name == "." || name == ".."; }

}  // namespace

void DosPaddedName(std::string_view name, char out[11]) {
  std::memset(out, ' ', 11);
  // Split at the dot, "." and ".." would lose their base, so they are copied whole.
  if (IsDotName(name)) {
    std::memcpy(out, name.data(), name.size());
    return;
  }
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  // Without a dot, dot + 1 would wrap to 0 and repeat the name as its extension.
  std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  std::memcpy(out, base.data(), base.size() < 8 ? base.size() : 8);
  std::memcpy(out + 8, ext.data(), ext.size() < 3 ? ext.size() : 3);
}

void DosSearchPattern(std::string_view text, char out[11]) {
  if (IsDotName(text)) return DosPaddedName(text, out);
  std::memset(out, ' ', 11);
  size_t dot = text.find('.');
  auto fill = [](std::string_view part, char* field, size_t width) {
    for (size_t i = 0; i < part.size() && i < width; ++i) {
      if (part[i] == '*') {
        std::memset(field + i, '?', width - i);
        return;
      }
      char c = part[i];
      field[i] = DosUpper(c);
    }
  };
  fill(text.substr(0, dot), out, 8);
  // Without a dot the extension stays blank, so "*" finds only names that have none.
  if (dot != std::string_view::npos) fill(text.substr(dot + 1), out + 8, 3);
}

bool DosNameMatches(const char pattern[11], const char padded[11]) {
  for (int i = 0; i < 11; ++i)
    if (pattern[i] != '?' && pattern[i] != padded[i]) return false;
  return true;
}

bool DosSearchWants(uint8_t attribute, uint8_t mask) {
  if (mask == kAttrLabel) return attribute & kAttrLabel;
  if (attribute & kAttrLabel) return mask & kAttrLabel;
  // Read-only and archive bits do not count; attribute 12h under mask 10h leaves 02h and is
  // refused.
  uint8_t special = attribute & (kAttrHidden | kAttrSystem | kAttrDirectory);
  return (special & ~mask) == 0;
}

std::string DosLabelEntryName(const std::string& label) {
  // "BACKUPDISK1" gives "BACKUPDI.SK1"; characters past the eleventh are dropped.
  return label.size() > 8 ? label.substr(0, 8) + "." + label.substr(8, 3) : label;
}
