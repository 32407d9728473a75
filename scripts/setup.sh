#!/usr/bin/env bash
# Installs what building and testing Korvane needs (Debian packages listed in
# scripts/packages.txt, as root). Never add the i386 architecture or wine32:
# these machines run 64-bit Wine only.
set -euo pipefail
cd "$(dirname "$0")/.."
read -r -a packages <<< "$(tr '\n' ' ' < scripts/packages.txt)"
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
