#!/usr/bin/env bash
# Runs every test: the native unit tests, then the end-to-end tests of the
# real Korvane.exe under Wine inside Xvfb (at 96 DPI, and the DPI test again
# at 144 DPI). Installs what is missing first.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
bash scripts/build.sh || exit 1

status=0
unit_log=build/unit.log
(cd build/native && ctest --output-on-failure -j"$(nproc)") 2>&1 | tee "$unit_log"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
unit_passed=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2 \1/p' "$unit_log" | awk '{print $1-$2}')
unit_failed=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of.*/\1/p' "$unit_log")

work=$(mktemp -d /tmp/korvane-e2e.XXXXXX)
export WINEDEBUG=-all
run_e2e() {  # <dpi> <log> [gtest args...]
  local dpi=$1 log=$2
  shift 2
  export WINEPREFIX="$work/prefix-$dpi"
  bash scripts/wine-prefix.sh "$dpi"
  # An empty drive R: for the test of a program at a drive root.
  mkdir -p "$work/drive-r-$dpi"
  ln -sfn "$work/drive-r-$dpi" "$WINEPREFIX/dosdevices/r:"
  export KORVANE_ROOT_DRIVE=R:
  # One Xvfb for the run; every process of the prefix ends with it.
  timeout 2400 xvfb-run -a -s "-screen 0 1280x1024x24" \
    wine build/win/tests/e2e/e2e_tests.exe "$@" 2>&1 | tr -d '\r' | tee "$log"
  local rc=${PIPESTATUS[0]}
  wineserver -k 2>/dev/null || true
  return "$rc"
}
run_e2e 96 build/e2e.log || status=1
KORVANE_DPI=144 run_e2e 144 build/e2e-144.log --gtest_filter='*Dpi*' || status=1

count() {  # <log> <PASSED|FAILED>
  grep -h "^\[  $2  \] [0-9]* test" "$1" 2>/dev/null | sed 's/[^0-9]*\([0-9]*\).*/\1/' | head -1
}
e2e_passed=$(( $(count build/e2e.log PASSED || echo 0) + $(count build/e2e-144.log PASSED || echo 0) ))
f1=$(count build/e2e.log FAILED); f2=$(count build/e2e-144.log FAILED)
e2e_failed=$(( ${f1:-0} + ${f2:-0} ))

# Screenshots for people to look at.
for bmp in build/win/screenshots/*.bmp; do
  [ -e "$bmp" ] && convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
done
rm -rf "$work"

echo "unit tests: ${unit_passed:-0} passed, ${unit_failed:-0} failed"
echo "end-to-end tests: $e2e_passed passed, $e2e_failed failed"
[ "${unit_passed:-0}" -gt 0 ] && [ "$e2e_passed" -gt 0 ] || status=1
echo "$(( ${unit_passed:-0} + e2e_passed )) passed, $(( ${unit_failed:-0} + e2e_failed )) failed"
exit $status
