// Shared between the parts of the simulated PC.
#pragma once
#include <string>
#include <vector>

#include "platform/sim/sim.h"

namespace sim {

struct SimPath {
  int drive = 0;                   // 1 = A:
  std::vector<std::string> parts;  // components below the root
  Node* node = nullptr;            // the node named, when it exists
  Node* parent = nullptr;          // the directory that holds it, when that exists
};
// Resolves a DOS path; with asDirectory a trailing separator or an empty
// name means the directory itself.
SimPath ResolveSimPath(const std::string& path, bool asDirectory);
void CloseAllSimFiles();
// The latest failure was a fault of the disk, in these words.
void SetSimReadFault(int dosNumber, const std::string& words);
void ForgetSimSearches();

}  // namespace sim
