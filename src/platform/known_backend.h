// What the common known-software services ask of each platform: posix opens
// a host file as a source, sim makes one of the test's table; both hand it
// over here. Not for the logic.
#pragma once
#include <memory>

class KnownSource;

// The source the lookups use from now on (nullptr: none).
void KnownSoftwareUse(std::unique_ptr<KnownSource> source);
