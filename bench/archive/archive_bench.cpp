// Explodes one archive through the reader of its format (ListZipMembers, or
// ListArcMembers for ARC and PAK) on the Linux platform, writing the
// MemberLines to a listing file, and prints what it counted.
// Usage: archive_bench /DIR/NAME.EXT LISTING [times]   (EXT is ZIP, ARC or PAK)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "archive/archive_readers.h"
#include "control/audit_receivers.h"
#include "platform/command_line.h"
#include "platform/dos.h"
#include "report/page_layout.h"
#include "report/whole_lines.h"
#include "state/run_state.h"

namespace {

int32_t Members() {
  return runTotals.archiveCom + runTotals.archiveExe + runTotals.archiveBat + runTotals.archivePif +
         runTotals.archiveAcc + runTotals.archiveApp + runTotals.archiveOthers;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: archive_bench /DIR/NAME.EXT LISTING [times]\n");
    return 2;
  }
  std::string archive = argv[1];
  size_t slash = archive.rfind('/');
  size_t dot = archive.rfind('.');
  if (slash == std::string::npos || dot == std::string::npos || dot < slash) {
    std::fprintf(stderr, "archive_bench: %s: want /DIR/NAME.EXT\n", argv[1]);
    return 2;
  }
  std::string path = archive.substr(0, slash + 1);
  std::string namePart = archive.substr(slash + 1, dot - slash - 1);
  std::string extension = archive.substr(dot + 1);
  const ArchiveFormat* format = ArchiveFormatOf(extension.c_str());
  if (!format) {
    std::fprintf(stderr, "archive_bench: the extension must be ZIP, ARC or PAK\n");
    return 2;
  }
  int times = argc > 3 ? std::atoi(argv[3]) : 1;

  commandLine.batch = true;  // no screen: the readers and the listing alone
  PlatformStart();
  ResetRunState();
  UseAuditReceivers();
  runOptions.displayMode[0] = 'N';
  runOptions.explodeArchives[0] = 'Y';
  listingReport.file = DosOpenFile(argv[2], "wb");
  if (listingReport.file < 0) {
    std::fprintf(stderr, "archive_bench: cannot write %s (error %d)\n", argv[2], errorNumber);
    return 1;
  }
  StartWholeLines(listingReport.file, &listingReport.written);
  listingReport.pageNumber = 1;
  listingReport.lineCount = 8;  // a page with headings has begun
  for (int i = 0; i < times; ++i)
    ListArchiveMembers(*format, path.c_str(), namePart.c_str(), extension.c_str());
  CloseListing();
  std::printf("%d members, %d programs per pass, %d passes\n", Members() / times,
              (Members() - runTotals.archiveOthers) / times, times);
  return 0;
}
