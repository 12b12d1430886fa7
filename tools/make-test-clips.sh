#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Speech clips for the end-to-end tests: raw signed 16-bit mono at 16 kHz, byte-identical from
# run to run (sox -R -D). Clean and mixed with white noise at 10 dB SNR.
#   make-test-clips.sh DIR
set -euo pipefail
dir=$1
mkdir -p "$dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fmt=(-r 16000 -c 1 -b 16 -e signed-integer)
sox_() { sox -R -D "$@"; }

# Speech from espeak-ng (phoneme input: plain "sss" would be read as letter names), trimmed of
# its own leading and trailing silence.
say() {
  local out=$1 speed=$2 text=$3
  espeak-ng -s "$speed" -w "$work/raw.wav" "$text"
  sox_ "$work/raw.wav" "${fmt[@]}" "$out" silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse
}
silence() { sox_ -n "${fmt[@]}" "$2" trim 0 "$1"; }
join() {
  local out=$1
  shift
  sox_ "$@" "${fmt[@]}" "$out"
}
duration() { soxi -D "$1"; }

say "$work/pa.wav" 175 "pa"
say "$work/vowel-short.wav" 80 "[[A:]]"
# Stretch the vowel to about 1.7 s without changing its pitch.
factor=$(awk -v d="$(duration "$work/vowel-short.wav")" 'BEGIN { printf "%.4f", d / 1.7 }')
sox_ "$work/vowel-short.wav" "${fmt[@]}" "$work/vowel.wav" tempo -s "$factor"
say "$work/hiss.wav" 175 "[[S::::]]"

silence 0.5 "$work/lead.wav"
silence 1.0 "$work/tail.wav"
silence 0.3 "$work/gap.wav"

join "$work/clip-pa.wav" "$work/lead.wav" "$work/pa.wav" "$work/tail.wav"
join "$work/clip-vowel.wav" "$work/lead.wav" "$work/vowel.wav" "$work/tail.wav"
join "$work/clip-hiss.wav" "$work/lead.wav" "$work/hiss.wav" "$work/tail.wav"
join "$work/clip-pa-pa.wav" "$work/lead.wav" "$work/pa.wav" "$work/gap.wav" "$work/pa.wav" \
  "$work/tail.wav"

for name in pa vowel hiss pa-pa; do
  clip="$work/clip-$name.wav"
  sox_ "$clip" -t raw "${fmt[@]}" "$dir/$name.raw"
  cp "$clip" "$dir/$name.wav"
  # White noise 10 dB below the speech's RMS, over the whole clip.
  rms=$(sox "$work/${name%%-*}.wav" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')
  [ "$name" = pa-pa ] && rms=$(sox "$work/pa.wav" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')
  noise_amp=$(awk -v r="$rms" 'BEGIN { printf "%.6f", r / sqrt(10) * sqrt(3) }')
  sox_ -n "${fmt[@]}" "$work/noise.wav" synth "$(duration "$clip")" whitenoise vol "$noise_amp"
  sox_ -m "$clip" "$work/noise.wav" "${fmt[@]}" "$dir/$name-noisy.wav"
  sox_ "$dir/$name-noisy.wav" -t raw "${fmt[@]}" "$dir/$name-noisy.raw"
done
