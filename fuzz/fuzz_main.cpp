// libFuzzer's entry point for one target, picked when building:
// -DKORVANE_FUZZ_ENTRY=<entry function of fuzz_targets.h>.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return korvane::fuzz::KORVANE_FUZZ_ENTRY(data, size);
}
