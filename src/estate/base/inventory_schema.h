// The inventory database: its tables, indexes and views (documented for
// users in talvikon-report(1), who query them with their own SQL), made in a
// new database and checked in an existing one. A database is marked as the
// inventory by its application_id, so another program's SQLite file is never
// written into. Called once by the run before anything is loaded.
#pragma once
#include "estate/base/sqlite_db.h"

namespace estate {

// Sets the connection up for loading (page cache, journal, temporary
// storage) and makes the schema where the database is new. Throws DbError
// when the file is not a database, or is another program's, or one made by a
// later version of this one.
void PrepareInventory(Db& db);

}  // namespace estate
