#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How long after the end of a sound its click comes: the live program (panel shown, detection
# on) on a private X server and a virtual microphone, one "pa" played ROUNDS times, on
# PulseAudio and then on PipeWire. A sound ends when its playback has drained; its click is the
# button press the X server reports on the root window, stamped as it is read. Prints each round
# and the median per server.
#   measure-click-latency.sh [PROGRAM] [ROUNDS]   (defaults: build/app/quelmora 20;
#   QUELMORA_LATENCY_SERVERS=pulseaudio measures on one server only)
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/app/quelmora}")
rounds=${2:-20}

dir=$(mktemp -d /tmp/quelmora-latency.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for mic in "$dir"/mic-*; do tools/virtual-mic.sh stop "$mic" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT

espeak-ng -w "$dir/pa.wav" pa
sox -R -D "$dir/pa.wav" -r 16000 -c 1 -b 16 -e signed-integer -t raw "$dir/pa.raw" \
  silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
now_us() { echo $(($(date +%s%N) / 1000)); }

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$dir/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$dir/display")"
export XDG_RUNTIME_DIR="$dir/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

for kind in ${QUELMORA_LATENCY_SERVERS:-pulseaudio pipewire}; do
  tools/virtual-mic.sh start "$dir/mic-$kind" "$kind"
  export PULSE_SERVER="unix:$dir/mic-$kind/native"
  # Its own network namespace: a Quelmora already running elsewhere is no other instance.
  unshare --net --map-root-user "$program" >"$dir/program.out" 2>&1 &
  prog=$!
  panel=$(xdotool search --sync --onlyvisible --name Quelmora | head -1)
  sleep 1
  # No window manager: the keys go to the window under the pointer, where "Iniciar" has the focus.
  xdotool mousemove --window "$panel" 5 5 key Return
  xdotool mousemove 1270 790  # over the bare root window: the clicks go to it
  : >"$dir/clicks"
  stdbuf -oL xev -root -event button > >(while read -r line; do
    case $line in ButtonPress*) now_us >>"$dir/clicks" ;; esac
  done) &
  watcher=$!
  sleep 2
  : >"$dir/latencies"
  for round in $(seq "$rounds"); do
    before=$(wc -l <"$dir/clicks")
    pacat --playback --raw --format=s16le --rate=16000 --channels=1 --device=vspk "$dir/pa.raw"
    ended=$(now_us)
    sleep 1.5  # past the click and the lockout after it
    click=$(sed -n "$((before + 1))p" "$dir/clicks")
    if [ -n "$click" ]; then
      echo "$kind round $round: $(((click - ended) / 1000)) ms"
      echo $(((click - ended) / 1000)) >>"$dir/latencies"
    else
      echo "$kind round $round: no click"
    fi
  done
  echo "$kind: median $(median <"$dir/latencies") ms from the sound's end to its click," \
    "$(wc -l <"$dir/latencies") clicks of $rounds"
  kill "$prog" "$watcher" 2>/dev/null || true
  wait "$prog" "$watcher" 2>/dev/null || true
  tools/virtual-mic.sh stop "$dir/mic-$kind"
done
