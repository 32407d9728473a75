#!/usr/bin/env bash
# Prints how long the backup window takes to list many points (10,000, or
# $1) and how slowly the main window answers meanwhile, under Wine in Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
points=${1:-10000}
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=Release -DKORVANE_E2E=ON >/dev/null
cmake --build build/win -j2 --target backup_list_bench Korvane
work=$(mktemp -d /tmp/korvane-bench.XXXXXX)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
# The panel starts in a fresh folder each time, where the first-run guide
# would open over it: the figures are of the panel alone, as before.
export KORVANE_FIRST_START_GUIDE=0
bash scripts/wine-prefix.sh 96
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" \
  wine build/win/tests/e2e/backup_list_bench.exe "$points" 2>&1 | tr -d '\r' || status=1
wineserver -k 2>/dev/null || true
rm -rf "$work"
exit $status
