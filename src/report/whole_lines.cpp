#include "report/whole_lines.h"

#include <cstring>

#include "platform/dos.h"

namespace {

// After a failed write of text at written->length: the file's end, as far as
// the host took the bytes, and so the last line end among them.
void CutToLastWholeLine(int file, const WrittenLength& written, const char* text, size_t n) {
  int error = errorNumber;
  uint64_t end = 0;
  if (written.cuttable && DosSeekToEnd(file, &end)) {
    uint64_t cut = written.wholeLength;
    if (end > written.length) {
      size_t landed = end - written.length < n ? static_cast<size_t>(end - written.length) : n;
      if (const void* last = memrchr(text, '\n', landed))
        cut = written.length + static_cast<const char*>(last) - text + 1;
    }
    if (end > cut) DosSetFileLength(file, cut);
  }
  errorNumber = error;
}

}  // namespace

void StartWholeLines(int file, WrittenLength* written) {
  uint64_t end = 0;
  // A pipe has no end to find (and, like a device, nothing to cut).
  bool cuttable = DosSeekToEnd(file, &end);
  if (!cuttable) end = 0;
  *written = {end, end, cuttable};
}

bool WriteWholeLines(int file, WrittenLength* written, const char* text, size_t n) {
  if (DosWriteFile(file, text, n) < 0) {
    CutToLastWholeLine(file, *written, text, n);
    return false;
  }
  if (const void* last = memrchr(text, '\n', n))
    written->wholeLength = written->length + (static_cast<const char*>(last) - text) + 1;
  written->length += n;
  return true;
}
