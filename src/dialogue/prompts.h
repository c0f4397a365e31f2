// The four prompts after the drive prompt: display mode, explode archives,
// machine identification and the listing file, which AskOutputFile opens.
// Each answer goes into runOptions and is echoed over its field.
#pragma once

void AskDisplayMode();
void AskExplodeArchives();
void AskMachineId();
// Returns only when listingReport.file is open.
void AskOutputFile(int row);
