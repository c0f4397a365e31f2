// DOS 8.3 names for host names: names that fit keep them, the others get
// aliases NAME~N.EXT the way long-name file systems make them.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_rules.h"
#include "platform/posix/hostfs/dos_view.h"

namespace {

constexpr int kLastAliasNumber = 999999;  // "X~999999" still has 8 characters

// Extensions that the scan treats as programs or archives.
const char* const kClassified[] = {"COM", "EXE", "BAT", "PIF", "APP", "ACC", "ZIP", "ARC", "PAK"};

// Each byte as DOS writes it in a name: letters upper-cased, the characters
// DOS allows as they are, 0 for every other byte. Every entry's name is
// checked, so this is one look-up per byte.
struct NameCharTable {
  char dos[256] = {};
  constexpr NameCharTable() {
    for (int c = 'A'; c <= 'Z'; ++c) dos[c] = dos[c - 'A' + 'a'] = static_cast<char>(c);
    for (int c = '0'; c <= '9'; ++c) dos[c] = static_cast<char>(c);
    for (const char* p = "!#$%&'()-@^_`{}~"; *p; ++p) dos[static_cast<unsigned char>(*p)] = *p;
  }
};
constexpr NameCharTable kNameChars;

char DosCharOf(char c) { return kNameChars.dos[static_cast<unsigned char>(c)]; }

// The name upper-cased into upper (13 bytes, zero-filled) when it is a DOS
// name already: a base of 1 to 8 DOS characters, then perhaps a dot and an
// extension of 1 to 3.
bool FitsAsIs(std::string_view name, char upper[13]) {
  if (name.size() > 12) return false;
  size_t dot = std::string_view::npos;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '.') {
      if (dot != std::string_view::npos) return false;
      dot = i;
      upper[i] = '.';
      continue;
    }
    char c = DosCharOf(name[i]);
    if (c == 0) return false;
    upper[i] = c;
  }
  size_t baseLength = dot == std::string_view::npos ? name.size() : dot;
  if (baseLength < 1 || baseLength > 8) return false;
  if (dot != std::string_view::npos) {
    size_t extLength = name.size() - dot - 1;
    if (extLength < 1 || extLength > 3) return false;
  }
  std::memset(upper + name.size(), 0, 13 - name.size());
  return true;
}

bool EndsWithExtension(std::string_view hostName, const char* ext, size_t extLength) {
  if (hostName.size() < extLength + 1) return false;
  std::string_view tail = hostName.substr(hostName.size() - extLength - 1);
  if (tail[0] != '.') return false;
  for (size_t i = 0; i < extLength; ++i)
    if (DosUpper(tail[i + 1]) != ext[i]) return false;
  return true;
}

// Up to limit DOS characters of text (see DosCharacters) into out, with the
// spaces left out.
size_t DosCharactersInto(std::string_view text, char* out, size_t limit) {
  size_t length = 0;
  bool inCharacter = false;
  for (char c : text) {
    if (length == limit) break;
    if (c == ' ') continue;
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && byte < 0xC0 && inCharacter) continue;
    inCharacter = byte >= 0xC0;
    char dos = DosCharOf(c);
    out[length++] = dos ? dos : '_';
  }
  return length;
}

// A DOS name of up to 12 characters, packed so that names compare and hash
// as two words: the directory's names are made without allocating strings.
struct Key {
  uint64_t low = 0, high = 0;
  bool operator==(const Key& other) const { return low == other.low && high == other.high; }
};

// text: 13 bytes, zeros after the name.
Key KeyOf(const char text[13]) {
  Key key;
  std::memcpy(&key.low, text, 8);
  std::memcpy(&key.high, text + 8, 5);
  return key;
}

// An open-addressing table of keys with a number each: the claimed names,
// and the next alias number of each base and extension.
// Its slots are kept from one directory to the next for their capacity.
class KeyTable {
 public:
  struct Slot {
    Key key;
    int value = 0;
    bool used = false;
  };
  // Empty, with room for count keys.
  void Reset(size_t count) {
    size_t size = 16;
    while (size < count * 2) size *= 2;
    // A small directory after a large one clears only the slots it uses.
    if (slots_.size() < size) slots_.resize(size);
    std::fill(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(size), Slot{});
    mask_ = size - 1;
  }
  // The slot of key: found, or the empty one where it would go.
  Slot& Find(const Key& key) {
    size_t at = (key.low * 0x9E3779B97F4A7C15ull ^ key.high * 0xC2B2AE3D27D4EB4Full) >> 20 & mask_;
    while (slots_[at].used && !(slots_[at].key == key)) at = (at + 1) & mask_;
    return slots_[at];
  }
  // Claims key; false when it was claimed already.
  bool Claim(const Key& key) {
    Slot& slot = Find(key);
    if (slot.used) return false;
    slot.key = key;
    slot.used = true;
    return true;
  }

 private:
  std::vector<Slot> slots_;
  size_t mask_ = 0;  // the slots in use: mask_ + 1, a power of two
};

struct AliasParts {
  char base[6];
  size_t baseLength;
  char ext[3];
  size_t extLength;
};

// The alias's base (before ~N) and extension.
AliasParts AliasPartsOf(std::string_view hostName) {
  size_t start = 0;  // leading dots and spaces are dropped
  while (start < hostName.size() && (hostName[start] == '.' || hostName[start] == ' ')) ++start;
  std::string_view rest = hostName.substr(start);
  size_t dot = rest.rfind('.');
  AliasParts parts{};
  parts.baseLength = DosCharactersInto(rest.substr(0, dot), parts.base, sizeof parts.base);
  if (parts.baseLength == 0) {
    parts.base[0] = '_';
    parts.baseLength = 1;
  }
  if (dot != std::string_view::npos)
    parts.extLength = DosCharactersInto(rest.substr(dot + 1), parts.ext, sizeof parts.ext);
  // A long extension must not turn a file into a program or an archive:
  // "tool.exe2" gets EX~, "data.accdb" AC~, "x.zipx" ZI~.
  if (parts.extLength == 3) {
    for (const char* classified : kClassified)
      if (std::memcmp(parts.ext, classified, 3) == 0) {
        if (!EndsWithExtension(hostName, parts.ext, 3)) parts.ext[2] = '~';
        break;
      }
  }
  return parts;
}

// "~N" into tail (8 bytes); its length.
int AliasTail(int number, char* tail) {
  char digits[7];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0 && count < 7);
  tail[0] = '~';
  for (int i = 0; i < count; ++i) tail[1 + i] = digits[count - 1 - i];
  return count + 1;
}

// NAME~N.EXT into out (13 bytes); its length.
size_t AliasName(const AliasParts& parts, int number, char* out) {
  char tail[8];
  int tailLength = AliasTail(number, tail);
  size_t keep = std::min(parts.baseLength, static_cast<size_t>(8 - tailLength));
  size_t length = 0;
  std::memcpy(out, parts.base, keep);
  length += keep;
  std::memcpy(out + length, tail, static_cast<size_t>(tailLength));
  length += static_cast<size_t>(tailLength);
  if (parts.extLength > 0) {
    out[length++] = '.';
    std::memcpy(out + length, parts.ext, parts.extLength);
    length += parts.extLength;
  }
  out[length] = '\0';
  return length;
}

}  // namespace

bool IsDosNameChar(char c) {
  // Upper case only: a lower-case letter is not a DOS character.
  return (c < 'a' || c > 'z') && DosCharOf(c) != 0;
}

std::string DosCharacters(std::string_view text) {
  std::string out;
  bool inCharacter = false;  // inside a multi-byte UTF-8 character
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && byte < 0xC0 && inCharacter) continue;
    inCharacter = byte >= 0xC0;
    out += IsDosNameChar(DosUpper(c)) ? DosUpper(c) : '_';
  }
  return out;
}

void DosNamesInto(const std::vector<std::string_view>& hostNames, std::vector<DosName>* out) {
  // Scratch, kept from one directory to the next for its capacity.
  static std::vector<uint32_t> order;
  static KeyTable claimed, nextNumber;
  order.resize(hostNames.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return hostNames[a] < hostNames[b]; });
  std::vector<DosName>& names = *out;
  names.resize(hostNames.size());
  claimed.Reset(hostNames.size());
  bool aliasesNeeded = false;
  for (uint32_t i : order) {
    char upper[13];
    if (FitsAsIs(hostNames[i], upper) && claimed.Claim(KeyOf(upper))) {
      std::memcpy(names[i].text, upper, sizeof upper);
    } else {
      names[i] = DosName{};
      aliasesNeeded = true;
    }
  }
  if (!aliasesNeeded) return;
  // Numbers already tried for a base and extension; claims only grow, so
  // the smallest free number is never below it.
  nextNumber.Reset(hostNames.size());
  for (uint32_t i : order) {
    if (names[i].text[0] != '\0') continue;
    AliasParts parts = AliasPartsOf(hostNames[i]);
    char partsKey[13] = {};  // BASE.EXT: at most 6 + 1 + 3 characters
    std::memcpy(partsKey, parts.base, parts.baseLength);
    partsKey[parts.baseLength] = '.';
    std::memcpy(partsKey + parts.baseLength + 1, parts.ext, parts.extLength);
    KeyTable::Slot& next = nextNumber.Find(KeyOf(partsKey));
    if (!next.used) {
      next.used = true;
      next.key = KeyOf(partsKey);
      next.value = 1;
    }
    for (; next.value <= kLastAliasNumber; ++next.value) {
      char alias[13] = {};
      size_t length = AliasName(parts, next.value, alias);
      if (claimed.Claim(KeyOf(alias))) {
        std::memcpy(names[i].text, alias, length);
        ++next.value;
        break;
      }
    }
  }
}

std::vector<std::string> DosNamesFor(const std::vector<std::string_view>& hostNames) {
  std::vector<DosName> names;
  DosNamesInto(hostNames, &names);
  std::vector<std::string> texts;
  texts.reserve(names.size());
  for (const DosName& name : names) texts.emplace_back(name.text);
  return texts;
}
