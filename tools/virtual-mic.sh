#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A headless sound server whose default source is a virtual microphone: whatever is played into
# the null sink "vspk" is what its monitor source records.
#   virtual-mic.sh start DIR [pulseaudio|pipewire]   clients then use PULSE_SERVER=unix:DIR/native
#   virtual-mic.sh stop DIR
# pipewire: PipeWire, WirePlumber and pipewire-pulse, with a session bus of their own, all in
# DIR (the server kind may also come from QUELMORA_TEST_SOUND_SERVER).
set -euo pipefail
cmd=$1
dir=$2
kind=${3:-${QUELMORA_TEST_SOUND_SERVER:-pulseaudio}}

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
  for f in "$dir"/feeder.pid "$dir"/server.pid "$dir"/pipewire-pulse.pid "$dir"/wireplumber.pid \
    "$dir"/pipewire.pid "$dir"/bus.pid; do
    [ -f "$f" ] || continue
    pid=$(cat "$f")
    kill "$pid" 2>/dev/null || true
    wait_gone "$pid"
    rm -f "$f"
  done
  # Sockets left behind, so that a new start waits for its own.
  rm -f "$dir/bus" "$dir/runtime/pipewire-0" "$dir/runtime/pipewire-0.lock" \
    "$dir/runtime/pulse/native"
}

# Waits until $1 exists (a socket a server makes).
wait_for() {
  for _ in $(seq 200); do
    [ -e "$1" ] && return 0
    sleep 0.02
  done
  return 1
}

start_pulseaudio() {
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
}

# Each daemon with the folder's runtime directory, home, configuration and session bus; the
# pulse server's socket is linked where a PulseAudio one would be.
start_pipewire() {
  mkdir -p "$dir/config"
  dbus-daemon --session --address="unix:path=$dir/bus" --nofork --nopidfile \
    </dev/null >>"$dir/bus.out" 2>&1 &
  echo $! >"$dir/bus.pid"
  wait_for "$dir/bus"
  local env=(env HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/config"
    DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus" PIPEWIRE_RUNTIME_DIR="$dir/runtime")
  "${env[@]}" pipewire </dev/null >>"$dir/pipewire.log" 2>&1 &
  echo $! >"$dir/pipewire.pid"
  wait_for "$dir/runtime/pipewire-0"
  "${env[@]}" wireplumber </dev/null >>"$dir/wireplumber.log" 2>&1 &
  echo $! >"$dir/wireplumber.pid"
  "${env[@]}" pipewire-pulse </dev/null >>"$dir/pipewire-pulse.log" 2>&1 &
  echo $! >"$dir/pipewire-pulse.pid"
  wait_for "$dir/runtime/pulse/native"
  ln -sf "$dir/runtime/pulse/native" "$dir/native"
  export PULSE_SERVER="unix:$dir/native"
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.05
  done
  pactl load-module module-null-sink sink_name=vspk format=s16le rate=16000 channels=1 >/dev/null
  # WirePlumber takes the defaults a moment after it sees the sink.
  for _ in $(seq 100); do
    pactl set-default-sink vspk 2>/dev/null && pactl set-default-source vspk.monitor 2>/dev/null &&
      pactl info 2>/dev/null | grep -q '^Default Source: vspk.monitor$' && break
    sleep 0.05
  done
}

case "$cmd" in
start)
  mkdir -p "$dir/home" "$dir/runtime"
  chmod 700 "$dir/runtime"
  case "$kind" in
  pulseaudio) start_pulseaudio ;;
  pipewire) start_pipewire ;;
  *)
    echo "unknown sound server: $kind" >&2
    exit 2
    ;;
  esac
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
