// Which program each CSV row is, for --hash and --known: a stage of what
// the walk finds (findings/findings.h), placed before the CSV's receiver.
// Every program file is read once through the drive's own file services
// (host trees, FAT and ISO images, containers alike) into its CRC-32, MD5,
// SHA-1 and SHA-256; a program member gets the CRC-32 its header stores
// (ZIP's; ARC and PAK store a CRC-16, which is none). With a known-software
// source open, each is then looked up in it. What the stage finds is
// attached to the finding for the CSV row; a file that cannot be read whole
// is reported as an unreadable part and gets no digests. It does nothing
// unless the CSV companion is open with those columns. The source is opened
// by the run driver at start-up, before the screen.
#pragma once
#include "findings/findings.h"
#include "state/run_state.h"

void TakeIntoDigests(Finding& finding);
inline constexpr FindingReceiver kDigestStage = {
    .kinds = KindBit(FindingKind::kProgramFile) | KindBit(FindingKind::kArchiveMember),
    .take = TakeIntoDigests};

// Readies what the request's columns need, before any file is made: the
// digests' library (one that cannot be loaded ends the program with status
// 1), and the source --known names, building an RDS 2.x folder's index in
// the CSV file's folder; a source that is refused is named on standard
// error and ends the program: status 2 for a name that is no usable source,
// 1 for one that cannot be read. Nothing without --hash.
void StartCsvDigests(const RunRequest& request);
void EndCsvDigests();
