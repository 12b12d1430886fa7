#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one Windows program under wine on a private X server with a tray (trayer):
#   wine_gui_run.sh PREFIX PROGRAM.exe [arguments...]
# The program's exit code is the script's.
set -euo pipefail
export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
shift
work=$(mktemp -d /tmp/quelmora-wine-gui.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
export DISPLAY=":$(cat "$work/display")"
trayer --edge bottom --align right --widthtype pixel --width 120 --height 24 >/dev/null 2>&1 &
pids+=($!)
# The tray must own its selection before the program adds an icon.
for _ in $(seq 50); do
  xprop -root _NET_SYSTEM_TRAY_S0 >/dev/null 2>&1 && break
  xdotool search --class trayer >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 0.5
wine "$@"
