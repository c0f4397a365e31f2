// Standard error, the clock and host paths of the simulated PC.
#include <strings.h>

#include <cstring>

#include "platform/host.h"
#include "platform/sim/sim_internal.h"

using sim::pc;

bool ErrorStreamIsTerminal() { return pc.errorIsTerminal; }
int ErrorStreamColumns() { return pc.errorColumns; }
void ErrorStreamWrite(const char* text, size_t length) { pc.errorStream.append(text, length); }
void ErrorStreamWrite(const char* text) { ErrorStreamWrite(text, std::strlen(text)); }

// The standing line is read back from what was written since the last line feed.
void ErrorStreamClearLine() {
  size_t start = pc.errorStream.rfind('\n');
  start = start == std::string::npos ? 0 : start + 1;
  size_t width = 0, column = 0;
  for (size_t i = start; i < pc.errorStream.size(); ++i) {
    column = pc.errorStream[i] == '\r' ? 0 : column + 1;
    if (column > width) width = column;
  }
  if (width > 0) pc.errorStream += "\r" + std::string(width, ' ') + "\r";
}

void ErrorStreamReport(const char* line) {
  ErrorStreamClearLine();
  ErrorStreamWrite(line);
}

void ActOnPendingSignals() {}

int64_t MonotonicMillis() {
  int64_t now = pc.millis;
  pc.millis += pc.millisStep;
  return now;
}

// The drive's host root and the path's components below it, joined by '/'.
bool HostPathOfDosPath(const char* dosPath, char* out, size_t size, size_t* hostLength) {
  out[0] = '\0';
  *hostLength = 0;
  sim::SimPath path = sim::ResolveSimPath(dosPath, false);
  if (!path.node || path.drive < 1 || pc.hostRoots[path.drive - 1].empty()) return false;
  std::string host = pc.hostRoots[path.drive - 1];
  for (const std::string& part : path.parts) host += "/" + part;
  if (host.size() >= size) return false;
  std::memcpy(out, host.c_str(), host.size() + 1);
  *hostLength = host.size();
  return true;
}

// The simulated PC's host paths are looked up on its drives as DOS paths are.
bool HostSameFile(const char* hostPath, const char* listingName, bool) {
  sim::SimPath path = sim::ResolveSimPath(hostPath, false);
  sim::SimPath other = sim::ResolveSimPath(listingName, false);
  if (path.node || other.node) return path.node == other.node;
  if (path.drive != other.drive || path.parts.size() != other.parts.size()) return false;
  for (size_t i = 0; i < path.parts.size(); ++i)
    if (strcasecmp(path.parts[i].c_str(), other.parts[i].c_str()) != 0) return false;
  return true;
}

bool HostDriveSource(int drive, char* out, size_t size) {
  out[0] = '\0';
  if (drive < 1 || drive > 26) return false;
  const sim::Drive& d = pc.drives[drive - 1];
  if (!d.exists && !d.removableOk && d.problem.empty()) return false;
  const std::string& root = pc.hostRoots[drive - 1];
  if (root.size() < size) std::memcpy(out, root.c_str(), root.size() + 1);
  return true;
}

const char* HostDriveProblem(int drive) {
  if (drive < 1 || drive > 26 || pc.drives[drive - 1].problem.empty()) return nullptr;
  return pc.drives[drive - 1].problem.c_str();
}
