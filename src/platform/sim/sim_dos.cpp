// DOS services of the simulated PC: drives, directory search, clock,
// keyboard, console and exit.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/diskette.h"
#include "platform/dos.h"
#include "platform/dos_rules.h"
#include "platform/host.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace sim {

namespace {

// Serves DOS calls from the shared pc object. A search is split in two: its directory text stays
// here, while the slot number, pattern, mask and position travel in the caller's FindRecord, so
// DosFindFirst must fill a record before DosFindNext can continue it. Each step resolves and lists
// the directory afresh. Reading the time moves the clock, and exit leaves by an exception after
// closing files and searches.
std::vector<std::string> searchDirs;  // directory of each search slot

struct Entry {
  std::string name;
  uint8_t attribute;
  uint16_t date, time;
  uint64_t size;
};

// The entries DOS returns for a directory: "." and ".." in subdirectories,
// the label entry first in the root.
std::vector<Entry> EntriesOf(const SimPath& where) {
  std::vector<Entry> entries;
  // This must come before the drive index below, because an unresolved path can carry a drive
  // number outside 1 to 26.
  if (!where.node) return entries;
  bool root = where.parts.empty();
  Drive& drive = pc.drives[where.drive - 1];
  if (root && !drive.label.empty()) {
    entries.push_back({DosLabelEntryName(drive.label), kAttrLabel, 0x0021, 0, 0});
  }
  if (!root) {
    entries.push_back({".", kAttrDirectory, where.node->date, where.node->time, 0});
    entries.push_back({"..", kAttrDirectory, where.node->date, where.node->time, 0});
  }
  for (const auto& child : where.node->children)
    entries.push_back({child.name, child.attribute, child.date, child.time, child.Size()});
  return entries;
}

// Finds the next wanted entry at or after record->position, which is an index into the unfiltered
// listing. The directory must therefore stay unchanged between calls for the position to mean the
// same entry.
bool Advance(FindRecord* record) {
  // A record whose slot was dropped by ForgetSimSearches ends here as a finished search.
  if (record->searchSlot >= searchDirs.size()) {
    errorNumber = kDosErrNoMoreFiles;
    return false;
  }
  SimPath where = ResolveSimPath(searchDirs[record->searchSlot], true);
  std::vector<Entry> entries = EntriesOf(where);
  int faultAt = where.node ? where.node->searchFaultAfter : -1;
  while (record->position < entries.size()) {
    // The fault counts listed entries, with "." and ".." and those the mask rejects. With
    // searchFaultAfter 3 in a subdirectory, the two dot entries and one child are passed, then the
    // search fails. A negative value means no fault.
    if (faultAt >= 0 && record->position >= static_cast<uint32_t>(faultAt)) {
      SetSimReadFault(kDosErrGeneralFailure, where.node->faultText);
      return false;
    }
    // The position moves on before the filter, so a rejected entry is not looked at again and the
    // next call resumes after a returned one.
    const Entry& e = entries[record->position++];
    char padded[11];
    DosPaddedName(e.name, padded);
    if (!DosSearchWants(e.attribute, record->searchMask) ||
        !DosNameMatches(record->searchPattern, padded))
      continue;
    record->attribute = e.attribute;
    record->date = e.date;
    record->time = e.time;
    record->size = e.size;
    std::string name = DosUpperText(e.name);
    size_t length = std::min(name.size(), sizeof record->name - 1);  // NAME.EXT fits
    std::memcpy(record->name, name.data(), length);
    record->name[length] = '\0';
    return true;
  }
  // The loop can't report a fault placed exactly at the end of the list: with five entries and a
  // fault after 5, it stops at position 5 and this check turns the plain end into a read fault.
  if (faultAt >= 0 && record->position >= static_cast<uint32_t>(faultAt)) {
    SetSimReadFault(kDosErrGeneralFailure, where.node->faultText);
    return false;
  }
  errorNumber = kDosErrNoMoreFiles;
  return false;
}

}  // namespace

void ForgetSimSearches() { searchDirs.clear(); }

}  // namespace sim

using sim::pc;

void PlatformStart() {}

// The pointer refers to pc.readFault itself, so use it before the next search, open or read clears
// that text.
const char* DosReadFault() { return pc.readFault.empty() ? nullptr : pc.readFault.c_str(); }

// The host's words are given only for the error number of the injected write fault; another number
// gets null.
const char* DosHostErrorText(int number) {
  if (pc.hostErrorText.empty() || number != pc.writeFault.errorNumber) return nullptr;
  return pc.hostErrorText.c_str();
}

DosVersion DosGetVersion() { return pc.version; }

bool DosIoctlRemovable(int drive, uint8_t* al) {
  if (drive < 1 || drive > 26 || !pc.drives[drive - 1].removableOk) {
    errorNumber = kDosErrInvalidDrive;
    return false;
  }
  *al = pc.drives[drive - 1].removableAl;
  return true;
}

bool DosIoctlRemote(int drive, uint16_t* dx) {
  if (drive < 1 || drive > 26 || !pc.drives[drive - 1].remoteOk) {
    errorNumber = kDosErrInvalidDrive;
    return false;
  }
  *dx = pc.drives[drive - 1].remoteDx;
  return true;
}

DiskFreeSpace DosGetDiskFreeSpace(int drive) {
  // Drive 0 means the current drive here, while the two IOCTL calls above refuse it.
  if (drive == 0) drive = pc.currentDrive;
  if (drive < 1 || drive > 26) return {kInvalidDrive, 0, 0, 0};
  return pc.drives[drive - 1].space;
}

bool DosFindFirst(const char* pattern, uint8_t attributeMask, FindRecord* record) {
  sim::NoteStatusLine();
  pc.readFault.clear();
  std::string text = pattern;
  size_t cut = text.find_last_of("\\/");
  // The separator stays with the directory: "C:\DOS\*.EXE" splits into "C:\DOS\" and "*.EXE".
  // Without a separator a drive prefix is still cut off, so "C:*.EXE" gives "C:" and "*.EXE", and
  // a bare "*.EXE" gives an empty directory on the current drive.
  std::string dir = cut == std::string::npos
                        ? (text.size() > 1 && text[1] == ':' ? text.substr(0, 2) : "")
                        : text.substr(0, cut + 1);
  std::string name = cut == std::string::npos
                         ? (text.size() > 1 && text[1] == ':' ? text.substr(2) : text)
                         : text.substr(cut + 1);
  sim::SimPath where = sim::ResolveSimPath(dir, true);
  if (!where.node) {
    errorNumber = kDosErrPathNotFound;
    return false;
  }
  if (where.node->unreadable) {
    sim::SetSimReadFault(kDosErrAccessDenied, "Permission denied");
    return false;
  }
  // Zeroing sets the position to the first entry. It comes after the path checks, so a path that
  // fails them leaves the caller's record untouched.
  std::memset(record, 0, sizeof *record);
  sim::searchDirs.push_back(dir);
  record->searchSlot = static_cast<uint32_t>(sim::searchDirs.size() - 1);
  record->searchMask = attributeMask;
  DosSearchPattern(name, record->searchPattern);
  if (!sim::Advance(record)) {
    // Advance reports an exhausted list as "no more files"; for a name without wildcards that
    // becomes "file not found". A read fault keeps its own number.
    if (pc.readFault.empty())
      errorNumber =
          name.find_first_of("*?") == std::string::npos ? kDosErrFileNotFound : kDosErrNoMoreFiles;
    return false;
  }
  return true;
}

bool DosFindNext(FindRecord* record) {
  sim::NoteStatusLine();
  pc.readFault.clear();
  return sim::Advance(record);
}

namespace {

// The clock counts hundredths of a second since midnight: 4529678 gives 12:34:56.78.
void ClockToParts(int32_t clock, DosTimeParts* t) {
  t->hours = clock / 360000;
  t->minutes = clock / 6000 % 60;
  t->seconds = clock / 100 % 60;
  t->hundredths = clock % 100;
}

void NextDay() {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  DosDateParts& d = pc.date;
  // Taking each fourth year as a leap year agrees with the calendar from 1901 to 2099.
  int days = kDays[d.month - 1] + (d.month == 2 && d.year % 4 == 0 ? 1 : 0);
  if (++d.day > days) {
    d.day = 1;
    if (++d.month > 12) {
      d.month = 1;
      ++d.year;
    }
  }
}

}  // namespace

DosDateParts DosGetDate() { return pc.date; }

// Returns the time before the step is added. At 8639990 with a step of 20 the caller gets
// 23:59:59.90, the clock becomes 10 and pc.date is already the next day. The loop lets one step
// span several days.
DosTimeParts DosGetTime() {
  DosTimeParts t;
  ClockToParts(pc.clock, &t);
  pc.clock += pc.clockStep;
  while (pc.clock >= 8640000) {
    pc.clock -= 8640000;
    NextDay();
  }
  return t;
}

// Reads the same clock as DosGetTime but does not advance it.
HostMoment HostLocalMoment() {
  DosTimeParts t;
  ClockToParts(pc.clock, &t);
  return {pc.date.year, pc.date.month, pc.date.day,        t.hours,
          t.minutes,    t.seconds,     pc.utcOffsetSeconds};
}

uint16_t DosGetCountryCode() { return pc.country; }

uint16_t DosGetInterruptVectorSegment(uint8_t interrupt) {
  return interrupt == 0x67 ? pc.emmVectorSegment : 0;
}

uint8_t DosReadKeyNoEcho() {
  sim::NoteStatusLine();
  if (pc.pendingScan) {
    uint8_t scan = pc.pendingScan;
    pc.pendingScan = 0;
    return scan;
  }
  uint16_t key = BiosReadKeyboard();
  uint8_t al = key & 0xFF;
  // A key with a zero low byte takes two calls: 0x3B00 returns 0 now and 0x3B next time, before
  // another key is taken from the queue.
  if (al == 0) pc.pendingScan = key >> 8;
  return al;
}

void DosConsoleWrite(const char* text) {
  for (const char* p = text; *p; ++p) {
    if (*p == '\a')
      ++pc.bells;
    else
      pc.console += *p;
  }
}

void DosFlushOutput() { ++pc.flushes; }

void DosExit(int status) {
  // The end handlers run while files are still open. The throw comes last, so control never
  // returns to the caller.
  RunAtEnd();
  sim::CloseAllSimFiles();
  throw sim::ProgramExit{status};
}

void DosDisketteInserted(int drive, int diskNumber) {
  pc.diskettes.push_back(std::string(1, static_cast<char>('@' + drive)) + ":" +
                         std::to_string(diskNumber));
  if (pc.series.empty() || drive < 1 || drive > 2) return;
  // With a series set, a number outside 1 to its length empties the drive. A valid one puts in a
  // copy, so changes made on the drive don't reach pc.series, and inserting that disk again
  // restores its first state.
  bool inSeries = diskNumber >= 1 && static_cast<size_t>(diskNumber) <= pc.series.size();
  pc.drives[drive - 1].exists = inSeries;
  pc.drives[drive - 1].root = inSeries ? pc.series[diskNumber - 1] : sim::Node{};
}

int DosDisketteSeriesLength() { return static_cast<int>(pc.series.size()); }
