#include "control/audit_receivers.h"

#include <iterator>

#include "dialogue/scan_display.h"
#include "findings/findings.h"
#include "report/csv_listing.h"
#include "report/listing_lines.h"
#include "scan/unreadable_parts.h"

namespace {

// The listing first: a line it cannot write ends the run before the CSV row
// or the ScanWindow line of the same finding.
constexpr FindingReceiver kAuditReceivers[] = {
    kListingReceiver,
    kCsvReceiver,
    kScanDisplayReceiver,
    kUnreadablePartsReceiver,
};

}  // namespace

void UseAuditReceivers() { SetFindingReceivers(kAuditReceivers, std::size(kAuditReceivers)); }
