#!/usr/bin/env bash
# Installs what building and testing Korvane needs (Debian packages, as root).
# Never add the i386 architecture or wine32: this machine runs 64-bit Wine only.
set -euo pipefail
packages=(cmake g++ make googletest libgtest-dev libgmock-dev zlib1g-dev
          g++-mingw-w64-x86-64 mingw-w64-tools libz-mingw-w64-dev
          wine wine64 xvfb xauth fonts-wqy-microhei imagemagick python3 zip)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
