// The RDS 2.x folder's index file: whether it is current, and its build.
// The file is never changed in place: a build writes a new file beside it and
// renames it over the old one, so audits reading the old one go on reading
// it (as immutable, without locks) while the next is built. Builders take
// turns on a write lock of the file as it stood. Used by rds_folder.cpp.
#pragma once
#include <string>

#include "identify/known_source.h"
#include "identify/rds_index_build.h"
#include "identify/sqlite_db.h"

struct IndexBuild {
  const std::string& folder;
  const std::string& indexPath;
  const RdsFolderFiles& files;
  const std::string& stamp;  // what the index must have been built from
  const OpenOptions& options;
};

enum class IndexState : uint8_t {
  kCurrent,      // built from the folder as it is now
  kReplaceable,  // missing, empty, or built from other files
  kForeign,      // a file of someone else's: never replaced
  kUnreadable,
};

// The index file's state; when it is current and open is given, *open is
// the file opened read-only and immutable.
IndexState IndexStateOf(const IndexBuild& build, SqliteDb* open, std::string* error);

// Makes the index current: waits for the lock (saying so once), then builds
// unless another audit did meanwhile. The notice gets the build's line.
bool MakeIndexCurrent(const IndexBuild& build, std::string* error);
