// A promise a reader makes about every input: a broken one aborts the run,
// which libFuzzer keeps as a crash with the input that broke it.
#pragma once
#include <cstdio>
#include <cstdlib>

inline void Require(bool kept, const char* promise) {
  if (kept) return;
  std::fprintf(stderr, "broken: %s\n", promise);
  std::abort();
}
