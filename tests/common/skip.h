// How a test stops when it cannot run here. Every test that needs a tool, a
// privilege or a facility of the machine stops through SKIP_OR_FAIL: a skip
// with its reason, but a failure under CI=true, whose machine has every
// package of tools/packages.txt and runs the tests as root, so that nothing
// goes untested there in silence. SKIP_WITHOUT_LIBRARY is for a container
// library the build lacks: a skip in a build made without the container
// libraries, a missing package (as above) in one that asked for them.
// WARN_OR_FAIL is for a part of a test left out while the rest runs.
// Used by the tests under tests/; tests/common/skip.sh is the shell tests'.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace test_skip {

inline bool SkipsFail() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace test_skip

// REASON is streamed: SKIP_OR_FAIL(tool << " is not installed").
#define SKIP_OR_FAIL(reason)                                      \
  do {                                                            \
    if (::test_skip::SkipsFail())                                 \
      GTEST_FAIL() << "cannot run here, and CI=true: " << reason; \
    else                                                          \
      GTEST_SKIP() << reason;                                     \
  } while (0)

// TALVIKON_CONTAINERS_ASKED (1 or 0) comes from the build: tests/CMakeLists.txt
// sets it from the TALVIKON_CONTAINERS option for the tests that use this.
#define SKIP_WITHOUT_LIBRARY(name)                                    \
  do {                                                                \
    if (TALVIKON_CONTAINERS_ASKED)                                    \
      SKIP_OR_FAIL("built without " << name);                         \
    else                                                              \
      GTEST_SKIP() << "built without " << name << " (no containers)"; \
  } while (0)

#define WARN_OR_FAIL(reason)                                       \
  do {                                                             \
    if (::test_skip::SkipsFail())                                  \
      ADD_FAILURE() << "cannot run here, and CI=true: " << reason; \
    else                                                           \
      std::cerr << "left out: " << reason << "\n";                 \
  } while (0)
