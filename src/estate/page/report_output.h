// Writes the report page safely: through a new temporary file beside it,
// renamed over the name only once the whole page is written and closed, so a
// failed run leaves no half-written page and an earlier one stays whole.
// Also tells whether the name is one of the run's own inputs, which must
// never be replaced. Called by the run.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace estate {

// Calls write with the open temporary file; true when it and every step after
// it succeeded, otherwise false with the reason in error (the temporary file
// removed).
bool WriteReplacing(const std::string& path, const std::function<bool(std::FILE*)>& write,
                    std::string& error);

// The first of the files that is the same file as path, or "".
std::string SameFileAmong(const std::string& path, const std::vector<std::string>& files);

}  // namespace estate
