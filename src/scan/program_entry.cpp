/*
 * Counts one program file in the run totals, then reports it as a finding.
 */
#include "scan/program_entry.h"

#include "findings/findings.h"
#include "findings/program_types.h"
#include "state/run_state.h"
#include "support/text_convert.h"

void RecordProgramFile(const char* path, const char* namePart, const char* extension, uint64_t size,
                       uint16_t date, uint16_t time, uint8_t attribute) {
  ++runTotals.files;
  const ProgramType* type = ProgramTypeOf(extension);
  // For an extension that is no program type, type is null: only files goes up, and the finding
  // carries a null program.
  if (type) ++(runTotals.*type->fileCounter);
  char letters[kAttributeTextSize];
  FormatAttributes(letters, attribute);
  Finding finding{.kind = FindingKind::kProgramFile,
                  .entry = {path, namePart, extension, size, date, time, letters},
                  .program = type};
  ReportFinding(finding);
}
