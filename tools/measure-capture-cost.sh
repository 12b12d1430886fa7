#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# CPU time and wake-ups of the capture ring on PulseAudio, beside a bare libpulse reader at the
# same fragment size, both listening to one virtual microphone at the same time; then the live
# program (panel shown, detection on, digital silence at the microphone) alone on the source and
# then beside a bare `parec --latency-msec=10`, thread by thread. Prints each run and the medians.
#   measure-capture-cost.sh [BUILD_DIR] [SECONDS] [RUNS] [PROGRAM_SECONDS]
#   (defaults: build 60 3 30)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-60}
runs=${3:-3}
program_seconds=${4:-30}

cmake --build "$build" --target quelmora-capture-cost quelmora >/dev/null
bin="$build/tools/quelmora-capture-cost"
program="$build/app/quelmora"

dir=$(mktemp -d /tmp/quelmora-cost.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  tools/virtual-mic.sh stop "$dir"
  rm -rf "$dir"
}
trap cleanup EXIT
tools/virtual-mic.sh start "$dir"
export PULSE_SERVER="unix:$dir/native"

field() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p" "$2"; }
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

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

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$dir/display")"

for run in $(seq "$runs"); do
  "$program" >"$dir/program.out" 2>&1 &
  prog=$!
  pids+=("$prog")
  xdotool search --sync --name Quelmora >/dev/null
  sleep 2
  xdotool key Return  # "Iniciar" has the focus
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
  for name in $(awk '$2 == "thread" {print $4}' "$dir/$label".[0-9]* | sort -u); do
    wake=$(grep -hF " $name " "$dir/$label".[0-9]* | sed 's/.*wakeups_per_second=//' | median)
    echo "  $label: program thread $name ${wake} wake-ups/s"
  done
done
