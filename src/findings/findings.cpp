#include "findings/findings.h"

#include "platform/dos.h"

namespace {

constexpr int kKindCount = static_cast<int>(FindingKind::kFileDone) + 1;
constexpr size_t kMostReceivers = 8;

// The receivers of each kind, in order: the walk reports two findings a
// file, and most have one receiver.
struct Takers {
  size_t count;
  void (*take[kMostReceivers])(Finding& finding);
};
Takers takers[kKindCount];

}  // namespace

void SetFindingReceivers(const FindingReceiver* receivers, size_t count) {
  for (int kind = 0; kind < kKindCount; ++kind) {
    Takers& of = takers[kind];
    of.count = 0;
    for (size_t i = 0; i < count && of.count < kMostReceivers; ++i)
      if (receivers[i].kinds & KindBit(static_cast<FindingKind>(kind)))
        of.take[of.count++] = receivers[i].take;
  }
}

void ReportFinding(Finding& finding) {
  const Takers& of = takers[static_cast<int>(finding.kind)];
  for (size_t i = 0, count = of.count; i < count; ++i) of.take[i](finding);
}

void ReportDirectoryEntered(const char* path) {
  Finding finding{.kind = FindingKind::kDirectory, .path = path};
  ReportFinding(finding);
}

void ReportUnreadablePart(const char* dosPath, const char* reason) {
  Finding finding{.kind = FindingKind::kUnreadablePart, .path = dosPath, .reason = reason};
  ReportFinding(finding);
}

bool ReportReadFault(const char* dosPath) {
  const char* fault = DosReadFault();
  if (!fault) return false;
  ReportUnreadablePart(dosPath, fault);
  return true;
}

void ReportFileDone() {
  // The same every time, and made once: the walk reports it after every file.
  static Finding done{.kind = FindingKind::kFileDone};
  ReportFinding(done);
}
