// The RDS 2.x reader: a folder holding NSRLFile.txt, NSRLProd.txt and
// NSRLMfg.txt, read through an index built once from them and kept for later
// audits. The index is an SQLite file in the index directory (the audit's
// output folder), named after the folder, and is built again when any of the
// three files has changed since (size or modification time). Audits that
// start together share one build: the first builds while the others wait.
#pragma once
#include <memory>
#include <string>

#include "identify/known_source.h"

// True when folder holds NSRLFile.txt (its name in any case).
bool HoldsRdsFolderFiles(const std::string& folder);

// The index file of folder in indexDirectory:
// talvikon-rds2-XXXXXXXX.sqlite, XXXXXXXX the CRC-32 of the folder's
// canonical path.
std::string RdsIndexPath(const std::string& folder, const std::string& indexDirectory);

// Opens the folder through its index, building it first when needed (the
// notice then gets one line, in pieces: where the index goes, and when it is
// done how big it is). A folder without NSRLProd.txt or NSRLMfg.txt is
// kNotUsable; an index that cannot be built or read kUnreadable.
std::unique_ptr<KnownSource> OpenRdsFolder(const std::string& folder, const OpenOptions& options,
                                           std::string* error, OpenRefusal* refusal = nullptr);
