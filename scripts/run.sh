#!/usr/bin/env bash
# Installs what is missing, builds Korvane.exe and opens it under Wine from a
# run directory of its own (build/run/). Without a display it runs inside
# Xvfb and leaves a screenshot in build/run/screen.png after a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win --target Korvane -j"$(nproc)"
mkdir -p build/run
cp build/win/Korvane.exe build/run/
export WINEPREFIX="${WINEPREFIX:-$PWD/build/wine-prefix}"
export WINEDEBUG=-all
[ -f "$WINEPREFIX/system.reg" ] || bash scripts/wine-prefix.sh "${KORVANE_DPI:-96}"
cd build/run
if [ -n "${DISPLAY:-}" ]; then
  exec wine Korvane.exe
fi
echo "No display: running inside Xvfb; a screenshot goes to build/run/screen.png. Ctrl+C ends it."
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash -c \
  'wine Korvane.exe & pid=$!; sleep 8; import -window root screen.png; wait $pid'
