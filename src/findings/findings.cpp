#include "findings/findings.h"

#include "platform/dos.h"

namespace {

const FindingReceiver* receivers = nullptr;
size_t receiverCount = 0;

}  // namespace

void SetFindingReceivers(const FindingReceiver* chosen, size_t count) {
  receivers = chosen;
  receiverCount = count;
}

void ReportFinding(Finding& finding) {
  for (size_t i = 0; i < receiverCount; ++i) receivers[i](finding);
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
  Finding finding{.kind = FindingKind::kFileDone};
  ReportFinding(finding);
}
