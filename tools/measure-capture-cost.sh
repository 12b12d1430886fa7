#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# CPU time and wake-ups of the capture ring on PulseAudio, beside a bare libpulse reader at the
# same fragment size, both listening to one virtual microphone at the same time. Prints each
# run and the medians.
#   measure-capture-cost.sh [BUILD_DIR] [SECONDS] [RUNS]     (defaults: build 60 3)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-60}
runs=${3:-3}

cmake --build "$build" --target quelmora-capture-cost >/dev/null
bin="$build/tools/quelmora-capture-cost"

dir=$(mktemp -d /tmp/quelmora-cost.XXXXXX)
trap 'tools/virtual-mic.sh stop "$dir"; rm -rf "$dir"' EXIT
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
