// What a Linux host can tell about its machine, read from the files under a
// root directory (sysfs, /proc, /dev, DMI data) and from the locale. The
// BIOS, country and mouse services of machine_facts.cpp answer from these;
// tests point the root at fixture trees. Where the host cannot tell a fact
// it is reported absent, never guessed.
#pragma once
#include <cstdint>
#include <string>

// The BIOS as the DMI data describe it.
struct HostBios {
  bool present;      // DMI data exist: a date and a configuration table
  char date[9];      // MM/DD/YY, empty without DMI data
  uint8_t revision;  // leading number of the BIOS version, 0 when it has none
  uint8_t features;  // feature information byte 1: only what the host shows
};

// The first pointing device with buttons among the input devices.
struct HostMouse {
  bool present;
  uint16_t buttons;     // left, right and middle buttons it reports
  uint8_t type;         // mouse type: 4 PS/2, 2 serial, 0 unknown (USB and others)
  uint8_t irq;          // 0 for the PS/2 port; kUnknownIrq when the host cannot tell
  uint8_t driverMajor;  // the kernel's version stands for the driver's
  uint8_t driverMinor;
};
constexpr uint8_t kUnknownIrq = 0xFF;

// Kilobytes above 1 MB from /proc/meminfo, capped at 15360 as AT BIOSes cap
// the call; 0 when the host does not say.
uint16_t HostExtendedMemoryKb(const std::string& root = "/");
// The BIOS equipment word: coprocessor, floppy drives, serial ports,
// printers and games adaptor as the host's devices show them.
uint16_t HostEquipmentWord(const std::string& root = "/");
HostBios HostBiosFacts(const std::string& root = "/");
HostMouse HostMouseFacts(const std::string& root = "/");

// The country code of a telephone prefix ("44"); 1 (USA) when there is none.
uint16_t CountryFromTelephonePrefix(const char* prefix);
// From the LC_TELEPHONE category of the environment's locale.
uint16_t HostCountryCode();
// The mouse driver's language number of a locale name ("de_DE.UTF-8" 3);
// C and POSIX are English, unlisted languages 9 (unknown).
uint16_t MouseLanguageOf(const char* localeName);
// From LC_ALL, LC_MESSAGES or LANG, the first that is set.
uint16_t HostMouseLanguage();

// machine_facts.cpp: the root its services read (tests); drops what it read.
void SetMachineFactsRoot(const std::string& root);
