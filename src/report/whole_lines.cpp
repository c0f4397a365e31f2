#include "report/whole_lines.h"

#include <cstring>

#include "platform/dos.h"

namespace {

// The files whose lines the end of the program writes out: the listing and
// the CSV companion.
struct Started {
  int file;
  WholeLines* lines;
};
constexpr int kStartedCapacity = 4;
Started started[kStartedCapacity];

// After a failed write of text at lines.length: the file's end, as far as the
// host took the bytes, and so the last line end among them.
void CutToLastWholeLine(int file, const WholeLines& lines, const char* text, size_t n) {
  int error = errorNumber;
  uint64_t end = 0;
  if (lines.cuttable && DosSeekToEnd(file, &end)) {
    uint64_t cut = lines.wholeLength;
    if (end > lines.length) {
      size_t landed = end - lines.length < n ? static_cast<size_t>(end - lines.length) : n;
      if (const void* last = memrchr(text, '\n', landed))
        cut = lines.length + static_cast<const char*>(last) - text + 1;
    }
    if (end > cut) DosSetFileLength(file, cut);
  }
  errorNumber = error;
}

// Hands n bytes to the host in one write; false, with the file cut back and
// nothing more to be written, when it fails.
bool HandOver(int file, WholeLines* lines, const char* text, size_t n) {
  if (n == 0) return true;
  lines->writing = true;
  long wrote = DosWriteFile(file, text, n);
  lines->writing = false;
  if (wrote < 0) {
    CutToLastWholeLine(file, *lines, text, n);
    lines->failed = true;
    lines->pendingLength = 0;
    return false;
  }
  if (const void* last = memrchr(text, '\n', n))
    lines->wholeLength = lines->length + (static_cast<const char*>(last) - text) + 1;
  lines->length += n;
  return true;
}

// Writes out the pending bytes up to the last line end among them; the rest
// of a line waits.
bool HandOverWholeLines(int file, WholeLines* lines) {
  const void* last = memrchr(lines->pending, '\n', lines->pendingLength);
  if (!last) return true;
  size_t whole = static_cast<size_t>(static_cast<const char*>(last) - lines->pending) + 1;
  if (!HandOver(file, lines, lines->pending, whole)) return false;
  lines->pendingLength -= whole;
  std::memmove(lines->pending, lines->pending + whole, lines->pendingLength);
  return true;
}

// The end of the program: every started file's whole lines go out, as far as
// they can; a file whose write the end interrupted is left as it stands.
void WriteOutAtEnd() {
  for (Started& entry : started) {
    if (!entry.lines) continue;
    WholeLines* lines = entry.lines;
    entry.lines = nullptr;
    if (!lines->failed && !lines->writing) HandOverWholeLines(entry.file, lines);
  }
}

}  // namespace

void StartWholeLines(int file, WholeLines* lines) {
  uint64_t end = 0;
  // A pipe has no end to find (and, like a device, nothing to cut).
  bool cuttable = DosSeekToEnd(file, &end);
  if (!cuttable) end = 0;
  lines->length = lines->wholeLength = end;
  lines->cuttable = cuttable;
  lines->failed = lines->writing = false;
  lines->pendingLength = 0;
  Started* free = nullptr;
  for (Started& entry : started) {
    if (entry.lines == lines) free = &entry;
    if (!entry.lines && !free) free = &entry;
  }
  if (free) *free = {file, lines};
  DosAtEnd(WriteOutAtEnd);
}

void StopWholeLines(WholeLines* lines) {
  for (Started& entry : started)
    if (entry.lines == lines) entry.lines = nullptr;
}

bool WriteWholeLines(int file, WholeLines* lines, const char* text, size_t n) {
  if (lines->failed) return false;
  if (lines->pendingLength + n > sizeof lines->pending && !HandOverWholeLines(file, lines))
    return false;
  if (lines->pendingLength + n > sizeof lines->pending) {
    // A line longer than the buffer: what waits of it, then the rest at once.
    if (!HandOver(file, lines, lines->pending, lines->pendingLength)) return false;
    lines->pendingLength = 0;
    return HandOver(file, lines, text, n);
  }
  std::memcpy(lines->pending + lines->pendingLength, text, n);
  lines->pendingLength += n;
  return true;
}

bool FlushWholeLines(int file, WholeLines* lines) {
  // A file whose write failed holds nothing more: its failure was told.
  return lines->failed || HandOverWholeLines(file, lines);
}
