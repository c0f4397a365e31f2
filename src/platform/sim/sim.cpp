/*
 * Sets up the simulated PC for tests and lets them act on it: Reset puts back the starting state,
 * StandardDrives then describes the usual drives, and the key functions queue words at the back of
 * pc.keys. Node builds and searches the directory trees. Row and Attr read textScreen itself, so
 * they see drawing before a flush.
 */
#include "platform/sim/sim.h"

#include "platform/command_line.h"
#include "platform/dos_rules.h"
#include "platform/known_software.h"
#include "platform/screen.h"

int errorNumber;

namespace sim {

Pc pc;

void CloseAllSimFiles();  // sim_files.cpp

Node& Node::AddFile(const std::string& dosName, const std::string& bytes, uint8_t attr,
                    uint16_t dosDate, uint16_t dosTime) {
  Node node;
  node.name = dosName;
  node.attribute = attr;
  node.date = dosDate;
  node.time = dosTime;
  node.content = bytes;
  children.push_back(std::move(node));
  return children.back();
}

Node& Node::AddDirectory(const std::string& dosName, uint8_t attr) {
  Node node;
  node.name = dosName;
  node.attribute = attr;
  children.push_back(std::move(node));
  return children.back();
}

Node* Node::Find(const std::string& dosName) {
  for (auto& child : children) {
    // Equal lengths let one index walk both names.
    if (child.name.size() != dosName.size()) continue;
    bool same = true;
    for (size_t i = 0; i < dosName.size() && same; ++i)
      same = DosUpper(child.name[i]) == DosUpper(dosName[i]);
    if (same) return &child;
  }
  return nullptr;
}

void Reset() {
  // Dropped here, so no callback of an earlier test is left for the next.
  DosAtEnd(nullptr);
  CloseAllSimFiles();
  CloseKnownSoftware();
  pc = Pc{};
  errorNumber = 0;
  ScreenReset();
  ResetCommandLine();
}

void NoteStatusLine() {
  std::string text = Row(24);
  // A blank row finds npos, and npos + 1 is 0, so the whole text goes.
  text.erase(text.find_last_not_of(' ') + 1);
  const std::string& last = pc.statusTexts.empty() ? std::string() : pc.statusTexts.back();
  if (text != last) pc.statusTexts.push_back(text);
}

void StandardDrives() {
  // A: and B: are not given exists, so after Reset they stay empty until a test sets it.
  Drive& a = pc.drives[0];
  a.removableOk = true;
  a.removableAl = 0;
  a.remoteOk = true;
  Drive& b = pc.drives[1];
  b.removableOk = true;
  b.removableAl = 0;
  b.remoteOk = true;
  Drive& c = pc.drives[2];
  c.exists = true;
  c.removableOk = true;
  c.removableAl = 1;
  c.remoteOk = true;
  c.space = {4, 9000, 512, 20480};
}

// PressEnter queues 0x1C0D: scan code 0x1C above character 13.
void PressKey(uint8_t al, uint8_t ah) { pc.keys.push_back(static_cast<uint16_t>(ah << 8 | al)); }
void PressScan(uint8_t scan) { PressKey(0, scan); }
void Type(const std::string& text) {
  for (unsigned char c : text) PressKey(c);
}
void PressEnter() { PressKey(13, kScanEnter); }
void PressEsc() { PressKey(27, kScanEsc); }

std::string Row(int row) {
  std::string text;
  for (int c = 0; c < kScreenCols; ++c) text += static_cast<char>(textScreen.cells[row][c].ch);
  return text;
}

uint8_t Attr(int row, int column) { return textScreen.cells[row][column].attr; }

}  // namespace sim
