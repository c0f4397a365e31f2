// Where a file named by a DOS path really is, for records that lead an
// operator back to it (such as a CSV's host_path column): the host path of a
// file on a host drive, and "IMAGE::DOS-PATH" for a file inside a disk image
// ("disks/d07.img::\UTIL\X.EXE", the image as it was named). The simulated
// PC gives the DOS path itself.
#pragma once
#include <cstddef>

// Writes the provenance of dosPath into out, terminated and cut to
// capacity; false (out empty) when the path does not resolve.
bool DosProvenancePath(const char* dosPath, char* out, size_t capacity);
