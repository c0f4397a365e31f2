// Provenance of DOS paths on Linux: image drives name the image and the
// path inside it, host drives the host file.
#include "platform/provenance.h"

#include <cstdio>
#include <string>

#include "platform/posix/dos_view.h"
#include "platform/posix/image_drives.h"

bool DosProvenancePath(const char* dosPath, char* out, size_t capacity) {
  std::string where;
  bool found = ImageDriveOfPath(dosPath) ? ImageProvenance(dosPath, &where)
                                         : ResolveDosFile(dosPath, &where) == 0;
  if (capacity > 0) std::snprintf(out, capacity, "%s", found ? where.c_str() : "");
  return found;
}
