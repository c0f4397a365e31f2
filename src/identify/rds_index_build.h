// Builds the index of an RDS 2.x folder: its three text files read once, in
// large pieces, into an SQLite database of the RDS version 3 shape (FILE,
// PKG, MFG) with SHA-1 and MD5 as bytes and CRC-32 as a number, and the
// indexes every lookup goes through. Used by rds_folder.cpp, inside the
// transaction that holds the index file's lock.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <string>

struct RdsFolderFiles {
  std::string files;     // NSRLFile.txt
  std::string products;  // NSRLProd.txt
  std::string makers;    // NSRLMfg.txt
};

struct RdsBuildCounts {
  uint64_t files = 0;     // NSRLFile.txt rows indexed
  uint64_t products = 0;  // NSRLProd.txt rows
  uint64_t skipped = 0;   // lines of the three files that could not be read as rows
};

// Replaces the tables FILE, PKG and MFG of db with the folder's; false with
// *error set (the caller rolls the transaction back).
bool BuildRdsIndex(sqlite3* db, const RdsFolderFiles& folder, RdsBuildCounts* counts,
                   std::string* error);
