#!/usr/bin/env bash
# Makes a private Wine prefix for a run: Chinese fonts through
# FontSubstitutes, and the screen DPI given as $1 (default 96).
# Prints nothing; the prefix is $WINEPREFIX.
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX}"
dpi=${1:-96}
export WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wine wineboot -i >/dev/null 2>&1 || true
reg=$(mktemp --suffix=.reg)
font="WenQuanYi Micro Hei"
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]\r\n'
  for name in "Microsoft YaHei" "微软雅黑" "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "SimSun" "宋体"; do
    printf '"%s"="%s"\r\n' "$name" "$font"
  done
  # No window manager runs in Xvfb: unmanaged windows (Wine draws their
  # frames) spare the wait for a manager's answer when a window closes.
  printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Managed"="N"\r\n'
  # A process that crashes is ended with its backtrace on stderr, instead of
  # waiting on a crash dialog nobody can answer in Xvfb (which would hold
  # the whole run until its time limit).
  printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\r\n"ShowCrashDialog"=dword:00000000\r\n'
  printf '\r\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"LogPixels"=dword:%08x\r\n' "$dpi"
  printf '\r\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts]\r\n"LogPixels"=dword:%08x\r\n' "$dpi"
} | { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE; } > "$reg"
# A version 5 file in UTF-16 with its byte-order mark: names with Chinese
# characters arrive whatever the Unix locale is.
wine regedit "$reg" >/dev/null 2>&1
rm -f "$reg"
wineserver -w
