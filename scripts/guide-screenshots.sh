#!/usr/bin/env bash
# Regenerates the pictures of docs/使用说明.md: runs the end-to-end tests
# that take them (under Wine in Xvfb, at 96 DPI) and copies the screenshots
# into docs/images/ as PNG. Needs a built tree (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
# Which picture of the guide each test leaves (name of the screenshot).
shots=(main-window world-settings-editor backup-manager update-steamcmd-download about
       players-roster mods-window connection-checks join-address setup-guide)
filter='Foundation.FirstRun*:WorldSettingsEditor.FirstUse*:Backups.ManagerListsNewestFirst*:Update.FirstStartWithOnlyTheProgram*:Menu.About*:Roster.ScriptedSession*:ModsWindow.ListsEachKind*:ConnectionChecksE2E.AProgramHolding*:JoinAddressE2E.CopiesTheFirstUsefulAnswer*:SetupGuide.OpensAtTheFirstStart*'

work=$(mktemp -d /tmp/korvane-shots.XXXXXX)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
export WINEDEBUG=-all WINEPREFIX="$work/prefix" KORVANE_SHOTS="Z:$work/shots"
bash scripts/wine-prefix.sh 96
timeout 1200 xvfb-run -a -s "-screen 0 1280x1024x24" \
  wine build/win/tests/e2e/e2e_tests.exe --gtest_filter="$filter" 2>&1 | tr -d '\r' | tail -5

mkdir -p docs/images
for shot in "${shots[@]}"; do
  if [ -e "$work/shots/$shot.bmp" ]; then
    convert "$work/shots/$shot.bmp" "docs/images/$shot.png"
    echo "docs/images/$shot.png"
  else
    echo "missing: $shot (its test did not run or failed)" >&2
  fi
done
