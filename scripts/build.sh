#!/usr/bin/env bash
# Builds the native core with its unit tests (build/native) and the Windows
# program with the end-to-end driver and stand-ins (build/win).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${KORVANE_JOBS:-$(nproc)}
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build/native -j"$jobs"
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=Release -DKORVANE_E2E=ON >/dev/null
cmake --build build/win -j"$jobs"
