// The image fuzz targets link the container reader without the program's
// signal handling: libFuzzer keeps its own, so a wait that a signal
// interrupts has nothing of the program's to act on.
#include "platform/posix/posix_internal.h"

void PosixActOnSignals() {}
