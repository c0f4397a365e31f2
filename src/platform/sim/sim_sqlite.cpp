// The simulated PC, the tests and the tools link libsqlite3: its calls are
// given to the known-software readers before main (a program that lists
// this file among its sources), or when the simulated PC opens a source.
#include "identify/sqlite_db.h"
#include "platform/sim/sim.h"

namespace {

const SqliteCalls kLinked = SqliteCallsLinked();
const bool kGiven = (UseSqliteCalls(&kLinked), true);

}  // namespace

void sim::GiveLinkedSqlite() { UseSqliteCalls(&kLinked); }
