#include "control/audit_receivers.h"

#include <iterator>

#include "dialogue/scan_display.h"
#include "findings/findings.h"
#include "report/csv_digests.h"
#include "report/csv_listing.h"
#include "report/listing_lines.h"
#include "scan/unreadable_parts.h"

namespace {

// The listing first: a line it cannot write ends the run before the CSV row
// or the ScanWindow line of the same finding. The digests come before the
// CSV row that shows them, and a file they could not read is named after
// its line.
constexpr FindingReceiver kAuditReceivers[] = {
    kListingReceiver, kDigestStage, kCsvReceiver, kScanDisplayReceiver, kUnreadablePartsReceiver,
};

}  // namespace

void UseAuditReceivers() { SetFindingReceivers(kAuditReceivers, std::size(kAuditReceivers)); }
