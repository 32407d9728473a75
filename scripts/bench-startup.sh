#!/usr/bin/env bash
# Prints how late Korvane's window maps and the memory it holds, each as a
# ratio to a minimal Win32 window, under Wine in Xvfb (7 rounds, or $1).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-7}
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=Release -DKORVANE_E2E=ON >/dev/null
cmake --build build/win -j2 --target startup_bench fixture_minimal_window fixture_minimal_window_floor
work=$(mktemp -d /tmp/korvane-bench.XXXXXX)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
# The panel starts in a fresh folder each time, where the first-run guide
# would open over it: the figures are of the panel alone, as before.
export KORVANE_FIRST_START_GUIDE=0
bash scripts/wine-prefix.sh 96
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" \
  wine build/win/tests/e2e/startup_bench.exe "$rounds" 2>&1 | tr -d '\r' || status=1
wineserver -k 2>/dev/null || true
rm -rf "$work"
exit $status
