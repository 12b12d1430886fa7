#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows capture and action output under wine, on a private X server and a private virtual
# microphone:
#   wine_test.sh round-trip|capture|live|no-server PREFIX BINDIR CLIPDIR
# round-trip: the action output clicks once and presses Enter once into a wine window.
# capture:    a "pa" played into the microphone comes out of the capture ring sample for sample.
# live:       "pa" gives one click; after the audio server restarts, the read error is said once
#             and "pa" gives one click again.
# no-server:  without an audio server the open fails with wave-in's error number, and the
#             process ends with -1 a second later.
set -euo pipefail
mode=$1
bin=$3
clips=$4
source "$(dirname "$0")/wine_session.sh" "$2" wine

restart_mic() {
  "$tools/virtual-mic.sh" stop "$work/mic"
  "$tools/virtual-mic.sh" start "$work/mic"
}

play_pa() { paplay --device=vspk "$clips/pa.wav"; }

# Starts the receiver window; sets x and y to its centre.
start_receiver() {
  wine "$bin/quelmora_test_receiver.exe" 60 >"$work/receiver.log" 2>&1 &
  pids+=($!)
  wait_for "$work/receiver.log" '^ready' 30
  read -r _ x y < <(grep '^ready' "$work/receiver.log" | tr -d '\r')
}

events() { grep -v '^ready' "$work/receiver.log" | tr -d '\r' | paste -sd, -; }

case "$mode" in
round-trip)
  start_display
  start_receiver
  wine "$bin/fire_actions.exe" "$x" "$y"
  sleep 1
  got=$(events)
  [ "$got" = "down,up,keydown 13 156,keyup 13 156" ] || fail "receiver got '$got'"
  ;;
capture)
  start_mic
  wine "$bin/wavein_listen.exe" record 3 "$work/recorded.raw" >"$work/listen.log" 2>&1 &
  listener=$!
  pids+=($listener)
  wait_for "$work/listen.log" listening 30
  sleep 0.5
  play_pa
  wait "$listener" || fail "the recorder failed"
  sox "$clips/pa.wav" -t raw "$work/pa.raw"
  python3 - "$work/pa.raw" "$work/recorded.raw" <<'PY' || fail "the clip is not in the recording"
import sys
clip, recorded = (open(p, 'rb').read() for p in sys.argv[1:])
position = recorded.find(clip)
sys.exit(0 if position >= 0 and position % 2 == 0 else 1)
PY
  grep 'wake-ups' "$work/listen.log" | tr -d '\r'
  ;;
live)
  start_display
  start_mic
  start_receiver
  wine "$bin/wavein_listen.exe" detect 14 "$x" "$y" >"$work/listen.log" 2>&1 &
  listener=$!
  pids+=($listener)
  wait_for "$work/listen.log" listening 30
  sleep 0.5
  play_pa
  sleep 1.5
  [ "$(events)" = "down,up" ] || fail "after one pa the receiver got '$(events)'"
  restart_mic
  wait_for "$work/listen.log" 'Error al leer del dispositivo de audio A/D' 10
  # The device is closed and reopened every 500 ms until the new server answers.
  sleep 2.5
  play_pa
  wait "$listener" || fail "the listener failed"
  [ "$(events)" = "down,up,down,up" ] || fail "after two pa the receiver got '$(events)'"
  errors=$(grep -c 'Error al leer del dispositivo de audio A/D' "$work/listen.log")
  [ "$errors" = 1 ] || fail "the read error was said $errors times"
  [ "$(grep -c '^click' "$work/listen.log")" = 2 ] || fail "clicks: $(cat "$work/listen.log")"
  tr -d '\r' <"$work/listen.log"
  ;;
no-server)
  export PULSE_SERVER="unix:$work/no-such-server"
  status=0
  wine "$bin/wavein_listen.exe" record 1 "$work/recorded.raw" >"$work/listen.log" \
    2>"$work/stderr.log" || status=$?
  [ "$status" = 255 ] || fail "exit status $status, not 255"
  got=$(tr -d '\r' <"$work/listen.log")
  [ "$got" = "Error al abrir el dispositivo de audio A/D 2" ] || fail "said '$got'"
  ;;
*) fail "unknown mode $mode" ;;
esac
