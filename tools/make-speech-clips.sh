#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the noise suppressor's test and benchmark clips, reproducibly, in OUTDIR:
#   speech.raw        10 s of Spanish words separated by 0.7 s of silence
#   noise.raw         10 s of white noise 10 dB below the speech's mean power
#   speech-noise.raw  the sum of the two
# All raw signed 16-bit little-endian mono at 16000 Hz. Usage: make-speech-clips.sh OUTDIR
set -euo pipefail
out=$1
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

words='pa <break time="700ms"/> ta <break time="700ms"/> uno <break time="700ms"/> dos
<break time="700ms"/> tres <break time="700ms"/> cuatro <break time="700ms"/> cinco
<break time="700ms"/> seis'
espeak-ng -v es -m -w "$tmp/voice.wav" "<speak>$words</speak>"

raw=(-t raw -e signed-integer -b 16 -c 1 -r 16000 -L)
rms() { sox "$1" -n stat 2>&1 | awk '/^RMS +amplitude/ {print $3}'; }

# 10 dB below full scale, 0.3 s of lead-in, cut to 10 s.
sox -V1 -R -D "$tmp/voice.wav" -r 16000 -c 1 -b 16 -e signed-integer "$tmp/speech.wav" \
  gain -10 pad 0.3 3 trim 0 10
sox -R -D -n -r 16000 -c 1 -b 16 -e signed-integer "$tmp/white.wav" synth 10 whitenoise vol 0.5
volume=$(awk -v s="$(rms "$tmp/speech.wav")" -v w="$(rms "$tmp/white.wav")" \
  'BEGIN { printf "%.6f", s / sqrt(10) / w }')
sox -R -D "$tmp/white.wav" "$tmp/noise.wav" vol "$volume"
sox -R -D -m -v 1 "$tmp/speech.wav" -v 1 "$tmp/noise.wav" "$tmp/mix.wav"

sox -R -D "$tmp/speech.wav" "${raw[@]}" "$out/speech.raw"
sox -R -D "$tmp/noise.wav" "${raw[@]}" "$out/noise.raw"
sox -R -D "$tmp/mix.wav" "${raw[@]}" "$out/speech-noise.raw"
