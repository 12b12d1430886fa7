#!/usr/bin/env bash
# Tuning recordings as the README asks a carer to make them, byte-identical from run to run
# (sox -R -D): 3 s of the room, then six syllables (pa, ta, ka, twice), each starting on its
# own 1.5 s slot, then 1 s more of the room. The room is digital silence (clean.wav) or white,
# pink or brown noise over the whole recording at 20, 10 and 5 dB below the syllables' RMS
# (white-20.wav ... brown-5.wav); noise.wav is pink noise alone, as long as the others.
# 16 kHz mono 16-bit WAV.   make-tuning-clips.sh DIR
set -euo pipefail
dir=$1
mkdir -p "$dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fmt=(-r 16000 -c 1 -b 16 -e signed-integer)
sox_() { sox -R -D "$@"; }
rms() { sox "$1" -n stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }'; }

lead=3
slot=1.5
syllables=(pa ta ka pa ta ka)

# Each syllable trimmed of espeak-ng's own silence, then padded out to its slot.
slots=()
for i in "${!syllables[@]}"; do
  espeak-ng -v es -w "$work/raw.wav" "${syllables[$i]}"
  sox_ "$work/raw.wav" "${fmt[@]}" "$work/said-$i.wav" \
    silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse
  sox_ "$work/said-$i.wav" "${fmt[@]}" "$work/slot-$i.wav" pad 0 "$slot" trim 0 "$slot"
  slots+=("$work/slot-$i.wav")
done
sox_ "$work"/said-*.wav "${fmt[@]}" "$work/speech-only.wav"
speech_rms=$(rms "$work/speech-only.wav")

sox_ -n "${fmt[@]}" "$work/lead.wav" trim 0 "$lead"
sox_ -n "${fmt[@]}" "$work/tail.wav" trim 0 1
sox_ "$work/lead.wav" "${slots[@]}" "$work/tail.wav" "${fmt[@]}" "$dir/clean.wav"
seconds=$(soxi -D "$dir/clean.wav")

for colour in white pink brown; do
  sox_ -n "${fmt[@]}" "$work/$colour.wav" synth "$seconds" "${colour}noise" vol 0.5
  noise_rms=$(rms "$work/$colour.wav")
  for snr in 20 10 5; do
    gain=$(awk -v s="$speech_rms" -v n="$noise_rms" -v d="$snr" \
      'BEGIN { printf "%.6f", s / n / 10 ^ (d / 20) }')
    sox_ -m -v 1 "$dir/clean.wav" -v "$gain" "$work/$colour.wav" "${fmt[@]}" "$dir/$colour-$snr.wav"
  done
done
gain=$(awk -v s="$speech_rms" -v n="$(rms "$work/pink.wav")" \
  'BEGIN { printf "%.6f", s / n / 10 ^ (10 / 20) }')
sox_ -v "$gain" "$work/pink.wav" "${fmt[@]}" "$dir/noise.wav"
