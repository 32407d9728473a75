/*
 * Reports a broken invariant on stderr, then ends the process by aborting.
 */
#include <cstdio>
#include <cstdlib>

#include "fuzz_targets.h"

namespace korvane::fuzz {

void Violation(const char* target, const char* what) {
  std::fprintf(stderr, "fuzz target %s: %s\n", target, what);
  std::abort();
}

}  // namespace korvane::fuzz
