#!/usr/bin/env bash
# Prints Korvane's CPU time and working set while it watches a running
# stand-in server (60 s, or the seconds given as $1), under Wine in Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=Release -DKORVANE_E2E=ON >/dev/null
cmake --build build/win -j2 --target server_watch_bench fixture_palserver fixture_palserver_shipping
work=$(mktemp -d /tmp/korvane-bench.XXXXXX)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
# The panel starts in a fresh folder each time, where the first-run guide
# would open over it: the figures are of the panel alone, as before.
export KORVANE_FIRST_START_GUIDE=0
bash scripts/wine-prefix.sh 96
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" \
  wine build/win/tests/e2e/server_watch_bench.exe "$seconds" 2>&1 | tr -d '\r' || status=1
wineserver -k 2>/dev/null || true
rm -rf "$work"
exit $status
