// The four prompts after the drive prompt: display mode, explode archives,
// machine identification and the listing file, which AskOutputFile opens.
// Each answer goes into runOptions and is echoed over its field.
#pragma once

void AskDisplayMode();
void AskExplodeArchives();
void AskMachineId();
// Returns only when listingReport.file is open.
void AskOutputFile(int row);
// Whether a listing of that name exists: found (hidden and system files too)
// and larger than 0 bytes. A file of 0 bytes is overwritten without a question.
bool ListingExists(const char* name);
