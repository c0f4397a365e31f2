// Readers of the host's machine facts: /proc, sysfs, /dev, DMI and locale.
#include "platform/posix/machine/host_facts.h"

#include <dirent.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint16_t kExtendedCapKb = 15360;
constexpr uint8_t kRealTimeClock = 0x20;
constexpr uint8_t kSlave8259 = 0x40;
constexpr int kBusI8042 = 0x11;  // the PS/2 ports
constexpr int kBusRs232 = 0x13;
constexpr int kBtnLeft = 0x110;  // linux/input-event-codes.h
constexpr int kBtnRight = 0x111;
constexpr int kBtnMiddle = 0x112;

std::string Join(const std::string& root, const char* path) {
  std::string joined = root;
  while (!joined.empty() && joined.back() == '/') joined.pop_back();
  return joined + path;
}

// The first line of a small file, without its line end; false when unreadable.
bool ReadFirstLine(const std::string& path, char* text, size_t size) {
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return false;
  bool got = std::fgets(text, static_cast<int>(size), file) != nullptr;
  std::fclose(file);
  if (!got) text[0] = '\0';
  text[std::strcspn(text, "\r\n")] = '\0';
  return true;
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// Calls accept(name) for every entry of a directory whose name starts with
// prefix; the count of entries it accepted.
template <typename Accept>
int CountEntries(const std::string& directory, const char* prefix, Accept accept) {
  DIR* dir = opendir(directory.c_str());
  if (!dir) return 0;
  int count = 0;
  size_t length = std::strlen(prefix);
  while (dirent* entry = readdir(dir))
    if (std::strncmp(entry->d_name, prefix, length) == 0 && accept(entry->d_name)) ++count;
  closedir(dir);
  return count;
}

int CountEntries(const std::string& directory, const char* prefix) {
  return CountEntries(directory, prefix, [](const char*) { return true; });
}

// A UART the kernel found reports a non-zero type; ttyS entries of type 0
// are placeholders for ports that are not there.
int SerialPortCount(const std::string& root) {
  std::string ttys = Join(root, "/sys/class/tty");
  bool typesRead = false;
  int ports = CountEntries(ttys, "ttyS", [&](const char* name) {
    char type[32];
    if (!ReadFirstLine(ttys + "/" + name + "/type", type, sizeof type)) return false;
    typesRead = true;
    return std::atoi(type) != 0;
  });
  if (typesRead) return ports;
  FILE* file = std::fopen(Join(root, "/proc/tty/driver/serial").c_str(), "r");
  if (!file) return 0;
  char line[256];
  while (std::fgets(line, sizeof line, file))
    if (std::strstr(line, "uart:") && !std::strstr(line, "uart:unknown")) ++ports;
  std::fclose(file);
  return ports;
}

int Smaller(int a, int b) { return a < b ? a : b; }

}  // namespace

uint16_t HostExtendedMemoryKb(const std::string& root) {
  FILE* file = std::fopen(Join(root, "/proc/meminfo").c_str(), "r");
  if (!file) return 0;
  char line[256];
  unsigned long long totalKb = 0;
  while (std::fgets(line, sizeof line, file))
    if (std::sscanf(line, "MemTotal: %llu kB", &totalKb) == 1) break;
  std::fclose(file);
  if (totalKb <= 1024) return 0;
  return static_cast<uint16_t>(totalKb - 1024 > kExtendedCapKb ? kExtendedCapKb : totalKb - 1024);
}

uint16_t HostEquipmentWord(const std::string& root) {
  uint16_t equipment = 0x0002;  // every host processor has floating point
  int floppies = Smaller(CountEntries(Join(root, "/sys/block"), "fd"), 4);
  if (floppies > 0) equipment |= 0x0001 | (floppies - 1) << 6;
  equipment |= Smaller(SerialPortCount(root), 7) << 9;
  // Parallel printers (lp) and USB printers (usblp) each have a class.
  int printers = CountEntries(Join(root, "/sys/class/printer"), "lp") +
                 CountEntries(Join(root, "/sys/class/usbmisc"), "lp");
  equipment |= Smaller(printers, 3) << 14;
  if (CountEntries(Join(root, "/sys/class/input"), "js") > 0 ||
      CountEntries(Join(root, "/dev/input"), "js") > 0)
    equipment |= 0x1000;
  return equipment;
}

namespace {

bool Digits(const char* text, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

// DMI keeps MM/DD/YYYY (older tables MM/DD/YY); the ROM date has the year of
// the century. Any other form is kept as far as it is printable.
void BiosDateText(const char* dmi, char (&date)[9]) {
  bool fourDigitYear = std::strlen(dmi) == 10 && Digits(dmi, 2) && dmi[2] == '/' &&
                       Digits(dmi + 3, 2) && dmi[5] == '/' && Digits(dmi + 6, 4);
  if (fourDigitYear) {
    std::snprintf(date, sizeof date, "%.6s%.2s", dmi, dmi + 8);
    return;
  }
  int n = 0;
  for (; n < 8 && dmi[n] >= 0x20 && dmi[n] < 0x7F; ++n) date[n] = dmi[n];
  date[n] = '\0';
}

// "1.14.0-2" gives 1; a version without a leading number, or one too large
// for the BIOS's byte, gives 0.
uint8_t BiosRevision(const char* version) {
  int value = 0;
  for (int i = 0; i < 4 && std::isdigit(static_cast<unsigned char>(version[i])); ++i)
    value = value * 10 + (version[i] - '0');
  return value <= 255 ? static_cast<uint8_t>(value) : 0;
}

}  // namespace

// Of the feature bits the host shows the real-time clock, and the second
// interrupt controller every x86 PC has had since the AT; bus, data area,
// keyboard intercept and DMA facts it cannot show stay clear.
HostBios HostBiosFacts(const std::string& root) {
  HostBios bios{};
  char text[128];
  if (!ReadFirstLine(Join(root, "/sys/class/dmi/id/bios_date"), text, sizeof text)) return bios;
  bios.present = true;
  BiosDateText(text, bios.date);
  if (ReadFirstLine(Join(root, "/sys/class/dmi/id/bios_version"), text, sizeof text))
    bios.revision = BiosRevision(text);
  if (Exists(Join(root, "/sys/class/rtc/rtc0")) || Exists(Join(root, "/dev/rtc0")))
    bios.features |= kRealTimeClock;
#if defined(__x86_64__) || defined(__i386__)
  bios.features |= kSlave8259;
#endif
  return bios;
}

uint16_t CountryFromTelephonePrefix(const char* prefix) {
  if (!prefix || !Digits(prefix, 1)) return 1;
  char* end = nullptr;
  long code = std::strtol(prefix, &end, 10);
  return (*end == '\0' && code > 0 && code <= 9999) ? static_cast<uint16_t>(code) : 1;
}

uint16_t HostCountryCode() {
  locale_t locale = newlocale(LC_TELEPHONE_MASK, "", static_cast<locale_t>(0));
  if (!locale) return 1;
  uint16_t code = CountryFromTelephonePrefix(nl_langinfo_l(_NL_TELEPHONE_INT_PREFIX, locale));
  freelocale(locale);
  return code;
}

uint16_t MouseLanguageOf(const char* localeName) {
  static constexpr const char* kLanguages[] = {"en", "fr", "nl", "de", "sv",
                                               "fi", "es", "pt", "it"};
  if (!localeName || !*localeName || std::strcmp(localeName, "C") == 0 ||
      std::strncmp(localeName, "C.", 2) == 0 || std::strcmp(localeName, "POSIX") == 0)
    return 0;
  size_t length = std::strcspn(localeName, "_.@");
  for (uint16_t i = 0; i < sizeof kLanguages / sizeof kLanguages[0]; ++i)
    if (length == 2 && std::strncmp(localeName, kLanguages[i], 2) == 0) return i;
  return 9;
}

uint16_t HostMouseLanguage() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return MouseLanguageOf(value);
  }
  return 0;
}

namespace {

// One block of /proc/bus/input/devices.
struct InputDevice {
  int bus;
  char phys[64];
  bool mouseHandler;  // mousedev serves it as a mouse
  char keys[512];     // the KEY bitmap: hex words, the highest first
};

// The kernel prints the bitmap in words of its unsigned long.
bool KeyBit(const char* keys, int bit) {
  constexpr int kWordBits = sizeof(unsigned long) * 8;
  const char* words[64];
  int count = 0;
  for (const char* at = keys; *at && count < 64;) {
    while (*at == ' ') ++at;
    if (!*at) break;
    words[count++] = at;
    while (*at && *at != ' ') ++at;
  }
  int index = count - 1 - bit / kWordBits;
  if (index < 0) return false;
  unsigned long long word = std::strtoull(words[index], nullptr, 16);
  return (word >> (bit % kWordBits)) & 1;
}

// Copies a whole text or, when it does not fit, nothing: a cut bitmap would
// lose its low words and move every bit.
void CopyWhole(char* to, size_t size, const char* from) {
  size_t length = std::strlen(from);
  if (length >= size) length = 0;
  std::memcpy(to, from, length);
  to[length] = '\0';
}

void ReadDeviceLine(const char* line, InputDevice* device) {
  unsigned bus = 0;
  if (std::sscanf(line, "I: Bus=%x", &bus) == 1) device->bus = static_cast<int>(bus);
  if (std::strncmp(line, "P: Phys=", 8) == 0)
    CopyWhole(device->phys, sizeof device->phys, line + 8);
  if (std::strncmp(line, "H: Handlers=", 12) == 0)
    device->mouseHandler = std::strstr(line, "mouse") != nullptr;
  if (std::strncmp(line, "B: KEY=", 7) == 0) CopyWhole(device->keys, sizeof device->keys, line + 7);
}

bool IsMouse(const InputDevice& device) {
  return device.mouseHandler && KeyBit(device.keys, kBtnLeft);
}

// The serial line of a mouse attached with inputattach ("ttyS1/serio0/input0").
uint8_t SerialMouseIrq(const std::string& root, const char* phys) {
  int port = -1;
  if (std::sscanf(phys, "ttyS%d", &port) != 1 || port < 0) return kUnknownIrq;
  char path[64], text[32];
  std::snprintf(path, sizeof path, "/sys/class/tty/ttyS%d/irq", port);
  if (!ReadFirstLine(Join(root, path), text, sizeof text)) return kUnknownIrq;
  int irq = std::atoi(text);
  return irq > 0 && irq < kUnknownIrq ? static_cast<uint8_t>(irq) : kUnknownIrq;
}

void KernelVersion(const std::string& root, HostMouse* mouse) {
  char release[128];
  unsigned major = 0, minor = 0;
  if (!ReadFirstLine(Join(root, "/proc/sys/kernel/osrelease"), release, sizeof release)) return;
  if (std::sscanf(release, "%u.%u", &major, &minor) != 2) return;
  mouse->driverMajor = static_cast<uint8_t>(major > 255 ? 255 : major);
  mouse->driverMinor = static_cast<uint8_t>(minor > 255 ? 255 : minor);
}

HostMouse MouseOf(const std::string& root, const InputDevice& device) {
  HostMouse mouse{true, 0, 0, kUnknownIrq, 0, 0};
  for (int button : {kBtnLeft, kBtnRight, kBtnMiddle})
    if (KeyBit(device.keys, button)) ++mouse.buttons;
  if (device.bus == kBusI8042) {
    mouse.type = 4;
    mouse.irq = 0;
  } else if (device.bus == kBusRs232) {
    mouse.type = 2;
    mouse.irq = SerialMouseIrq(root, device.phys);
  }
  KernelVersion(root, &mouse);
  return mouse;
}

}  // namespace

HostMouse HostMouseFacts(const std::string& root) {
  HostMouse none{};
  FILE* file = std::fopen(Join(root, "/proc/bus/input/devices").c_str(), "r");
  if (!file) return none;
  InputDevice device{};
  char line[1024];
  bool found = false;
  while (!found && std::fgets(line, sizeof line, file)) {
    line[std::strcspn(line, "\r\n")] = '\0';
    if (line[0] != '\0') {
      ReadDeviceLine(line, &device);
      continue;
    }
    found = IsMouse(device);
    if (!found) device = InputDevice{};
  }
  std::fclose(file);
  if (!found && IsMouse(device)) found = true;  // the last block may lack its blank line
  return found ? MouseOf(root, device) : none;
}
