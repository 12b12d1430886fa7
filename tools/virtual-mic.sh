#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A headless PulseAudio server whose default source is a virtual microphone: whatever is
# played into the null sink "vspk" is what its monitor source records.
#   virtual-mic.sh start DIR   clients then use PULSE_SERVER=unix:DIR/native
#   virtual-mic.sh stop DIR
set -euo pipefail
cmd=$1
dir=$2

# Returns once the process has exited (a zombie counts: its parent may never reap it).
wait_gone() {
  local state
  for _ in $(seq 200); do
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 0
    [ -z "$state" ] || [ "$state" = Z ] && return 0
    sleep 0.05
  done
}

stop() {
  for f in "$dir"/feeder.pid "$dir"/server.pid; do
    [ -f "$f" ] || continue
    pid=$(cat "$f")
    kill "$pid" 2>/dev/null || true
    wait_gone "$pid"
    rm -f "$f"
  done
}

case "$cmd" in
start)
  mkdir -p "$dir/home" "$dir/runtime"
  chmod 700 "$dir/runtime"
  cat >"$dir/server.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/native
load-module module-null-sink sink_name=vspk format=s16le rate=16000 channels=1
set-default-sink vspk
set-default-source vspk.monitor
PA
  HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" pulseaudio -n -F "$dir/server.pa" \
    --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --log-target="file:$dir/pulse.log" </dev/null >>"$dir/pulse.out" 2>&1 &
  echo $! >"$dir/server.pid"
  export PULSE_SERVER="unix:$dir/native"
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  pactl info >/dev/null
  # Keep the sink busy with zeros; until a stream asks for low latency the null sink works in
  # 2 s blocks, so one low-latency warm-up read follows.
  pacat --playback --raw --format=s16le --rate=16000 --channels=1 --latency-msec=100 \
    --device=vspk </dev/zero >>"$dir/feeder.out" 2>&1 &
  echo $! >"$dir/feeder.pid"
  timeout 5 parec --device=vspk.monitor --raw --format=s16le --rate=16000 --channels=1 \
    --latency-msec=10 2>/dev/null | head -c 320 >/dev/null || true
  ;;
stop) stop ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac
