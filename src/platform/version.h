// The program's version, one string for everything that shows it: --version,
// the banner row, the manual page's title line and the Debian package. It
// comes from the build (the project version in CMakeLists.txt, which also
// checks that doc/talvikon.1 carries it).
#pragma once

#ifndef TALVIKON_VERSION
#error "TALVIKON_VERSION is set by the build from the project version"
#endif

constexpr char kProgramVersion[] = TALVIKON_VERSION;
