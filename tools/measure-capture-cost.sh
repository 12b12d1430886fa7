#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# CPU time and wake-ups of the capture ring, beside a bare libpulse reader at the same fragment
# size, both listening to one virtual microphone at the same time; then the live program (panel
# shown, detection on, digital silence at the microphone) alone on the source and then beside a
# bare `parec --latency-msec=10`, thread by thread and in all. On PulseAudio, then on PipeWire.
# Prints each run and the medians.
#   measure-capture-cost.sh [BUILD_DIR] [SECONDS] [RUNS] [PROGRAM_SECONDS] [PROGRAM]
#   (defaults: build 60 5 30 BUILD_DIR/app/quelmora; SECONDS 0 skips the ring against the bare
#   reader; QUELMORA_COST_SERVERS=pipewire measures on one server only)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-60}
runs=${3:-5}
program_seconds=${4:-30}

cmake --build "$build" --target quelmora-capture-cost quelmora >/dev/null
bin="$build/tools/quelmora-capture-cost"
program=$(realpath "${5:-$build/app/quelmora}")

dir=$(mktemp -d /tmp/quelmora-cost.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for mic in "$dir"/mic-*; do tools/virtual-mic.sh stop "$mic"; done
  rm -rf "$dir"
}
trap cleanup EXIT

field() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p" "$2"; }
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# One line per thread of a process: id, name, CPU nanoseconds, voluntary switches (each is
# followed by a wake-up).
threads() {
  for task in /proc/"$1"/task/*; do
    printf '%s %s %s %s\n' "${task##*/}" "$(tr ' ' _ <"$task/comm")" \
      "$(cut -d' ' -f1 "$task/schedstat")" \
      "$(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status")"
  done 2>/dev/null
}
# Per thread and in all, from two snapshots taken SECONDS apart.
cost() {  # cost LABEL BEFORE AFTER SECONDS
  awk -v label="$1" -v s="$4" 'NR == FNR {cpu[$1] = $3; sw[$1] = $4; next}
    { c = ($3 - cpu[$1]) / 1e9 / s * 100; w = ($4 - sw[$1]) / s; tc += c; tw += w
      printf "  %s thread %s (%s): cpu_percent=%.4f wakeups_per_second=%.1f\n", label, $1, $2, c, w }
    END { printf "%s cpu_percent=%.4f wakeups_per_second=%.1f\n", label, tc, tw }' "$2" "$3"
}

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$dir/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$dir/display")"

ring_against_bare() {
  for run in $(seq "$runs"); do
    "$bin" ring "$seconds" >"$dir/ring.$run" 2>"$dir/ring-threads.$run" &
    ring=$!
    "$bin" bare "$seconds" >"$dir/bare.$run" 2>"$dir/bare-threads.$run" &
    bare=$!
    wait "$ring" "$bare"
    echo "run $run:"
    sed 's/^/  /' "$dir/ring.$run" "$dir/ring-threads.$run" "$dir/bare.$run" "$dir/bare-threads.$run"
    awk -v r="$(field cpu_percent "$dir/ring.$run")" -v b="$(field cpu_percent "$dir/bare.$run")" \
      'BEGIN {printf "  ring/bare cpu = %.2f\n", r / b}' | tee -a "$dir/ratios"
  done

  echo "medians of $runs runs of ${seconds} s:"
  for mode in ring bare; do
    cpu=$(for f in "$dir/$mode".[0-9]*; do field cpu_percent "$f"; done | median)
    slices=$(for f in "$dir/$mode".[0-9]*; do field timeslices_per_second "$f"; done | median)
    wake=$(for f in "$dir/$mode".[0-9]*; do field wakeups_per_second "$f"; done | median)
    echo "  $mode: cpu ${cpu} % of one core, ${wake} wake-ups/s, ${slices} timeslices/s"
  done
  echo "  ring/bare cpu: $(sed 's/.*= //' "$dir/ratios" | median)"

}

program_against_parec() {
  for run in $(seq "$runs"); do
    unshare --net --map-root-user "$program" >"$dir/program.$kind.out" 2>&1 &
    prog=$!
    pids+=("$prog")
    panel=$(xdotool search --sync --onlyvisible --name Quelmora | head -1)
    sleep 2
    # No window manager: keys go to the window under the pointer; "Iniciar" has the focus.
    xdotool mousemove --window "$panel" 5 5 key Return
    sleep 3
    threads "$prog" >"$dir/a0"
    sleep "$program_seconds"
    threads "$prog" >"$dir/a1"
    parec --latency-msec=10 --raw >/dev/null &
    parec=$!
    pids+=("$parec")
    sleep 3
    threads "$prog" >"$dir/p0"
    threads "$parec" >"$dir/b0"
    sleep "$program_seconds"
    threads "$prog" >"$dir/p1"
    threads "$parec" >"$dir/b1"
    kill "$prog" "$parec"
    wait "$prog" "$parec" 2>/dev/null || true
    echo "program run $run, alone:"
    cost alone "$dir/a0" "$dir/a1" "$program_seconds" | tee "$dir/alone.$run" | sed 's/^/  /'
    echo "program run $run, beside parec:"
    cost program "$dir/p0" "$dir/p1" "$program_seconds" | tee "$dir/program.$run" | sed 's/^/  /'
    cost parec "$dir/b0" "$dir/b1" "$program_seconds" | tee "$dir/parec.$run" | sed 's/^/  /'
    awk -v p="$(sed -n 's/^program .*cpu_percent=\([0-9.]*\).*/\1/p' "$dir/program.$run")" \
      -v b="$(sed -n 's/^parec .*cpu_percent=\([0-9.]*\).*/\1/p' "$dir/parec.$run")" \
      'BEGIN {printf "  program/parec cpu = %.2f\n", p / b}' | tee -a "$dir/program-ratios"
  done
  echo "medians of $runs runs of ${program_seconds} s:"
  echo "  program/parec cpu, beside it: $(sed 's/.*= //' "$dir/program-ratios" | median)"
  for label in alone program; do
    echo "  $label: whole process $(sed -n "s/^$label .*wakeups_per_second=//p" \
      "$dir/$label".[0-9]* | median) wake-ups/s, cpu" \
      "$(sed -n "s/^$label cpu_percent=\([0-9.]*\).*/\1/p" "$dir/$label".[0-9]* | median) %"
    for name in $(awk '$2 == "thread" {print $4}' "$dir/$label".[0-9]* | sort -u); do
      wake=$(grep -hF " $name " "$dir/$label".[0-9]* | sed 's/.*wakeups_per_second=//' | median)
      echo "  $label: program thread $name ${wake} wake-ups/s"
    done
  done
}

export XDG_RUNTIME_DIR="$dir/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
for kind in ${QUELMORA_COST_SERVERS:-pulseaudio pipewire}; do
  echo "== $kind"
  tools/virtual-mic.sh start "$dir/mic-$kind" "$kind"
  export PULSE_SERVER="unix:$dir/mic-$kind/native"
  rm -f "$dir"/ring.* "$dir"/bare.* "$dir"/ratios "$dir"/alone.* "$dir"/program.* "$dir"/parec.* \
    "$dir"/program-ratios
  [ "$seconds" = 0 ] || ring_against_bare
  program_against_parec
  tools/virtual-mic.sh stop "$dir/mic-$kind"
done
