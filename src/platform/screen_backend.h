// What the common screen model asks of the implementation that shows it:
// posix draws it on the terminal, sim only records it. Not for the logic.
#pragma once

void ScreenBackendOpen();
void ScreenBackendClose();
// Called at every flush; force is set when a key is about to be read.
void ScreenBackendPresent(bool force);
