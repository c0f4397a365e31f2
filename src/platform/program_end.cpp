/*
 * Keeps one end-of-program callback, cleared before it runs so reentry finds none.
 */
#include "platform/program_end.h"

#include "platform/dos.h"

namespace {

void (*atEnd)() = nullptr;

}  // namespace

void DosAtEnd(void (*writeOut)()) { atEnd = writeOut; }

void RunAtEnd() {
  void (*writeOut)() = atEnd;
  atEnd = nullptr;
  if (writeOut) writeOut();
}
