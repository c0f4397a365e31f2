// Host files as the container code opens them, on both sides of the reader
// process: without blocking on a fifo, without moving an access time.
#pragma once
#include <string>

// Opens a host file to read, without blocking on a fifo and without moving
// its access time where the host lets the program ask that (its owner's
// files); -1 with errno on failure.
int OpenHostFileToRead(const std::string& path);
// A regular file that can be opened without blocking.
bool IsRegularHostFile(const std::string& path);
