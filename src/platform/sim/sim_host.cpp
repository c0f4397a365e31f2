// Standard error, the clock and host paths of the simulated PC.
#include <cstring>

#include "platform/host.h"
#include "platform/sim/sim_internal.h"

using sim::pc;

bool ErrorStreamIsTerminal() { return pc.errorIsTerminal; }
int ErrorStreamColumns() { return pc.errorColumns; }
void ErrorStreamWrite(const char* text, size_t length) { pc.errorStream.append(text, length); }
void ErrorStreamWrite(const char* text) { pc.errorStream += text; }

int64_t MonotonicMillis() {
  int64_t now = pc.millis;
  pc.millis += pc.millisStep;
  return now;
}

// The drive's host root and the path's components below it, joined by '/'.
bool HostPathOf(const char* dosPath, char* out, size_t size) {
  out[0] = '\0';
  sim::SimPath path = sim::ResolveSimPath(dosPath, false);
  if (!path.node || path.drive < 1 || pc.hostRoots[path.drive - 1].empty()) return false;
  std::string host = pc.hostRoots[path.drive - 1];
  for (const std::string& part : path.parts) host += "/" + part;
  if (host.size() >= size) return false;
  std::memcpy(out, host.c_str(), host.size() + 1);
  return true;
}
