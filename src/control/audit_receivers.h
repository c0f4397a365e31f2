// Who takes what the walk finds (findings/findings.h), in this order: the
// listing, the digests and known products (report/csv_digests.h), the CSV
// companion, the scan display and the report of unreadable parts. A stage that adds to a finding
// for the receivers after it (a program file's digests, a known-product lookup for the CSV row)
// joins the list here, before them. Set at start-up, and by tests that walk.
#pragma once

void UseAuditReceivers();
