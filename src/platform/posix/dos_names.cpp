// DOS 8.3 names for host names: names that fit keep them, the others get
// aliases NAME~N.EXT the way long-name file systems make them.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/posix/dos_view.h"

namespace {

constexpr int kLastAliasNumber = 999999;  // "X~999999" still has 8 characters

// Extensions that the scan treats as programs or archives.
const char* const kClassified[] = {"COM", "EXE", "BAT", "PIF", "APP", "ACC", "ZIP", "ARC", "PAK"};

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool FitsAsIs(std::string_view name) {
  size_t dot = name.find('.');
  size_t baseLength = dot == std::string_view::npos ? name.size() : dot;
  if (baseLength < 1 || baseLength > 8) return false;
  if (dot != std::string_view::npos) {
    size_t extLength = name.size() - dot - 1;
    if (extLength < 1 || extLength > 3 || name.find('.', dot + 1) != std::string_view::npos)
      return false;
  }
  for (size_t i = 0; i < name.size(); ++i)
    if (i != dot && !IsDosNameChar(Upper(name[i]))) return false;
  return true;
}

bool EndsWithExtension(std::string_view hostName, const std::string& ext) {
  if (hostName.size() < ext.size() + 1) return false;
  std::string_view tail = hostName.substr(hostName.size() - ext.size() - 1);
  if (tail[0] != '.') return false;
  for (size_t i = 0; i < ext.size(); ++i)
    if (Upper(tail[i + 1]) != ext[i]) return false;
  return true;
}

// The alias's base (before ~N) and extension.
void AliasParts(std::string_view hostName, std::string* base, std::string* ext) {
  std::string kept;
  for (char c : hostName)
    if (c != ' ') kept += c;
  size_t start = kept.find_first_not_of('.');
  kept = start == std::string::npos ? "" : kept.substr(start);
  size_t dot = kept.rfind('.');
  *base = DosCharacters(std::string_view(kept).substr(0, dot));
  *ext = dot == std::string::npos ? "" : DosCharacters(std::string_view(kept).substr(dot + 1));
  if (base->empty()) *base = "_";
  if (base->size() > 6) base->resize(6);
  if (ext->size() > 3) ext->resize(3);
  // A long extension must not turn a file into a program or an archive:
  // "tool.exe2" gets EX~, "data.accdb" AC~, "x.zipx" ZI~.
  for (const char* classified : kClassified)
    if (*ext == classified && !EndsWithExtension(hostName, *ext)) (*ext)[2] = '~';
}

std::string AliasName(const std::string& base, const std::string& ext, int number) {
  std::string tail = "~" + std::to_string(number);
  std::string name = base.substr(0, std::min(base.size(), 8 - tail.size())) + tail;
  return ext.empty() ? name : name + "." + ext;
}

}  // namespace

bool IsDosNameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

std::string DosCharacters(std::string_view text) {
  std::string out;
  bool inCharacter = false;  // inside a multi-byte UTF-8 character
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && byte < 0xC0 && inCharacter) continue;
    inCharacter = byte >= 0xC0;
    out += IsDosNameChar(Upper(c)) ? Upper(c) : '_';
  }
  return out;
}

std::vector<std::string> DosNamesFor(const std::vector<std::string_view>& hostNames) {
  std::vector<uint32_t> order(hostNames.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return hostNames[a] < hostNames[b]; });
  std::vector<std::string> names(hostNames.size());
  std::unordered_set<std::string> claimed;
  claimed.reserve(hostNames.size() * 2);
  for (uint32_t i : order) {
    if (!FitsAsIs(hostNames[i])) continue;
    std::string upper(hostNames[i]);
    for (char& c : upper) c = Upper(c);
    if (claimed.insert(upper).second) names[i] = upper;
  }
  // Numbers already tried for a base and extension; claims only grow, so
  // the smallest free number is never below it.
  std::unordered_map<std::string, int> nextNumber;
  for (uint32_t i : order) {
    if (!names[i].empty()) continue;
    std::string base, ext;
    AliasParts(hostNames[i], &base, &ext);
    int& number = nextNumber.try_emplace(base + "." + ext, 1).first->second;
    for (; number <= kLastAliasNumber; ++number) {
      std::string alias = AliasName(base, ext, number);
      if (claimed.insert(alias).second) {
        names[i] = alias;
        ++number;
        break;
      }
    }
  }
  return names;
}
