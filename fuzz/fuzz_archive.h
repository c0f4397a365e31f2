// The one fuzzing step both targets share: a fresh simulated PC, the input
// as C:\FUZZ.<extension>, a listing open and explode on, one reader call,
// and the promises every archive must keep, checked afterwards.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/archive_readers.h"
#include "control/audit_receivers.h"
#include "fuzz_require.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "platform/sim/sim.h"
#include "report/page_layout.h"
#include "report/whole_lines.h"
#include "state/run_state.h"

inline void FuzzArchive(const uint8_t* data, size_t size, const char* extension) {
  sim::Reset();
  ResetRunState();
  UseAuditReceivers();
  sim::StandardDrives();
  runOptions.displayMode[0] = 'A';
  runOptions.explodeArchives[0] = 'Y';
  ScreenOpen();
  listingReport.file = DosOpenFile("C:\\LISTING.TK!", "wb");
  StartWholeLines(listingReport.file, &listingReport.written);
  listingReport.pageNumber = 1;
  listingReport.lineCount = 58;  // a page break within the first members
  std::string name = std::string("FUZZ.") + extension;
  sim::pc.drives[2].root.AddFile(name, std::string(reinterpret_cast<const char*>(data), size));
  ListArchiveMembers(*ArchiveFormatOf(extension), "C:\\", "FUZZ", extension);

  Require(sim::pc.openFiles == 1, "the archive is closed");
  int32_t programs = runTotals.archiveCom + runTotals.archiveExe + runTotals.archiveBat +
                     runTotals.archivePif + runTotals.archiveAcc + runTotals.archiveApp;
  FlushListingAndCsv();
  std::string listing = sim::ReadFile("C:\\LISTING.TK!");
  std::string lineEnd = ">  C:\\" + name + "\r\n";
  int32_t lines = 0;
  for (size_t at = 0; (at = listing.find(lineEnd, at)) != std::string::npos; at += lineEnd.size())
    ++lines;
  Require(lines == programs, "one MemberLine per program member, none forged");
  Require(runTotals.files == 1, "members never count as files");
}
