#!/usr/bin/env bash
# Runs each libFuzzer target for the given number of seconds (default 60),
# starting from a copy of its stored corpus in fuzz/corpus/<target>/.
#   scripts/fuzz.sh <seconds> [target ...]
# Targets: world_settings tool_settings_ini keyvalues zip backup_info echo_answer mod_settings
#          mod_install
# Needs clang++ and its libFuzzer runtime: on Debian bookworm the package
# libclang-rt-14-dev (with clang-14). Findings go to build/fuzz/findings/;
# copy a reproducer into fuzz/corpus/<target>/ so the replay test (ctest)
# keeps checking it. The unit test build and CI do not need libFuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(world_settings tool_settings_ini keyvalues zip backup_info echo_answer mod_settings mod_install)

if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
     clang++ -x c++ -fsanitize=fuzzer - -o /tmp/korvane-fuzz-probe.$$ 2>/dev/null; then
  echo "clang++ -fsanitize=fuzzer does not link: install clang and libclang-rt-14-dev" >&2
  exit 2
fi
rm -f /tmp/korvane-fuzz-probe.$$

cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
      -DCMAKE_CXX_COMPILER=clang++ -DKORVANE_LIBFUZZER=ON >/dev/null
cmake --build build/fuzz -j2 --target $(printf 'fuzz_%s ' "${targets[@]}")

mkdir -p build/fuzz/findings
status=0
for t in "${targets[@]}"; do
  work=build/fuzz/corpus/$t
  mkdir -p "$work"
  cp -n fuzz/corpus/"$t"/* "$work"/ 2>/dev/null || true
  echo "== $t: $seconds s"
  if ! build/fuzz/fuzz/fuzz_"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -max_len=65536 -print_final_stats=1 -artifact_prefix=build/fuzz/findings/"$t"- \
       "$work" 2>&1 | tee build/fuzz/"$t".log | grep -E "^(stat::|==|SUMMARY|fuzz target|Done)"; then
    status=1
  fi
  grep -q "fuzz target .*:" build/fuzz/"$t".log && status=1
done
exit $status
