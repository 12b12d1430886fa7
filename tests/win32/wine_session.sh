# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the wine test scripts: one run's wine prefix, scratch folder and private servers.
#   source wine_session.sh PREFIX NAME
# Sets WINEPREFIX, tools and work (a scratch folder named after NAME), and on exit stops what
# the run started: the processes in pids, the prefix's wine server (the GUI tests run alone),
# the virtual microphone.
export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
tools=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tools" && pwd)
work=$(mktemp -d "/tmp/quelmora-$2.XXXXXX")
pids=()
mic_started=0

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  [ "$mic_started" = 1 ] && "$tools/virtual-mic.sh" stop "$work/mic"
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.log; do echo "--- $f" >&2; cat "$f" >&2; done
  exit 1
}

# Waits up to $3 seconds for a line matching $2 in file $1.
wait_for() {
  for _ in $(seq $(($3 * 10))); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "no '$2' in $1 after $3 s"
}

start_display() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  export DISPLAY=":$(cat "$work/display")"
}

# A notification area (trayer); sets tray to its panel window.
start_tray() {
  trayer --edge bottom --align right --widthtype pixel --width 120 --height 24 >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 150); do
    tray=$(xdotool search --classname '^panel$' 2>/dev/null | head -n 1) && [ -n "$tray" ] && break
    sleep 0.1
  done
  [ -n "${tray:-}" ] || fail "no tray"
}

start_mic() {
  "$tools/virtual-mic.sh" start "$work/mic"
  mic_started=1
  export PULSE_SERVER="unix:$work/mic/native"
}
