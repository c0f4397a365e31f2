// The mouse lines that end the machine snapshot: presence, buttons, message
// language, driver version, mouse type and interrupt line.
#include <cstdint>

#include "machine/machine_snapshot.h"
#include "platform/bios.h"
#include "report/page_layout.h"

namespace {

constexpr const char* kLanguageNames[] = {"English", "French",  "Dutch",      "German", "Swedish",
                                          "Finnish", "Spanish", "Portuguese", "Italian"};
constexpr const char* kMouseTypeNames[] = {"Unknown",      "Bus mouse",  "Serial Mouse",
                                           "InPort Mouse", "PS/2 Mouse", "HP Mouse"};
constexpr uint16_t kLanguageCount = sizeof kLanguageNames / sizeof kLanguageNames[0];
constexpr uint8_t kMouseTypeCount = sizeof kMouseTypeNames / sizeof kMouseTypeNames[0];

const char* LanguageName(uint16_t language) {
  return language < kLanguageCount ? kLanguageNames[language] : "Unknown";
}

const char* MouseTypeName(uint8_t type) {
  return type < kMouseTypeCount ? kMouseTypeNames[type] : "Unknown";
}

// A driver older than functions 23h and 24h hands the registers back as it
// got them. BX = FFFFh makes such a driver's language "Unknown"; BX = 0 and
// CX = FFFFh make its version 0.0, its type "Unknown" and its interrupt
// IRQ255, none of which claims a real fact (CX = 0 would claim PS/2).
constexpr MouseRegisters kLanguageCall{0x23, 0xFFFF, 0, 0};
constexpr MouseRegisters kVersionCall{0x24, 0, 0xFFFF, 0};

}  // namespace

// The reset call is made without looking at the INT 33h vector: on this
// program's platforms the driver call always returns, answering AX = 0 when
// there is no driver or no mouse.
void WriteMouseReport() {
  MouseRegisters reset = MouseCall({0, 0, 0, 0});
  ListingWrite("\t\tMouse ................................ ");
  if (reset.ax != 0xFFFF) {
    ListingWrite("No\r\n");
    return;
  }
  ListingWrite("Yes\r\n");
  ListingWrite("\t\tMouse Buttons ........................ %d\r\n", static_cast<int16_t>(reset.bx));
  ListingWrite("\t\tMouse Language ....................... %s\r\n",
               LanguageName(MouseCall(kLanguageCall).bx));
  MouseRegisters version = MouseCall(kVersionCall);
  ListingWrite("\t\tMouse Driver Version ................. %d.%d\r\n", version.bx >> 8,
               version.bx & 0xFF);
  ListingWrite("\t\tMouse Type ........................... %s\r\n",
               MouseTypeName(static_cast<uint8_t>(version.cx >> 8)));
  ListingWrite("\t\tMouse Interrupt ...................... ");
  uint8_t irq = static_cast<uint8_t>(version.cx);
  if (irq == 0)
    ListingWrite("PS/2");
  else
    ListingWrite("IRQ%d", irq);
  ListingWrite("\r\n");
}
