// The CSV of an earlier audit made with --hash, as a known-software source:
// an organisation audits its licensed master diskettes once (each set under
// its product's name as the machine identification), and every machine's
// programs are then matched to them. product is the row's machine; files
// are found by SHA-1, members and rows without one by CRC-32, size and name.
#pragma once
#include <memory>
#include <string>

#include "identify/known_source.h"

enum class CsvLook : uint8_t {
  kMasters,          // a TALVIKON CSV with the machine and hash columns
  kAuditWithoutUse,  // a TALVIKON CSV that cannot serve (why says what it lacks)
  kOther,
};
// Tells from the header row alone.
CsvLook LooksLikeMastersCsv(const std::string& path, std::string* why);

// Reads the whole file into memory (master sets are small). Refused with the
// line of the first row that cannot be read.
std::unique_ptr<KnownSource> OpenMastersCsv(const std::string& path, std::string* error);
