#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the speech clips the tests and benchmarks use, with espeak-ng and sox, byte-identical
# from run to run (sox -R: no random seed; -D: no dither). 16 kHz mono signed 16-bit.
#   make-clips.sh detection DIR   "pa", a long vowel, a hiss and "pa pa", each clean and with
#                                 white noise at 10 dB SNR, as .wav and raw .raw
#   make-clips.sh speech DIR      speech.raw (10 s of Spanish words 0.7 s apart), noise.raw
#                                 (white noise 10 dB below the speech's mean power) and
#                                 speech-noise.raw, their sum; raw little-endian
#   make-clips.sh tuning DIR      recordings as a carer makes them for the replay tool's
#                                 --suggest: 3 s of the room, then six syllables (pa, ta, ka,
#                                 twice), each starting its own 1.5 s slot, then 1 s of the
#                                 room; the room digital silence (clean.wav) or white, pink or
#                                 brown noise over the whole recording at 20, 10 and 5 dB
#                                 below the syllables' RMS (white-20.wav ... brown-5.wav);
#                                 noise.wav, pink noise alone as long as the others; .wav
#   make-clips.sh say OUT TEXT [PAD_SECONDS [NOISE_VOLUME]]
#                                 TEXT spoken in Spanish into a .wav, padded with silence and
#                                 optionally mixed with white noise
set -euo pipefail

work=$(mktemp -d /tmp/quelmora-clip.XXXXXX)
trap 'rm -rf "$work"' EXIT

fmt=(-r 16000 -c 1 -b 16 -e signed-integer)
sox_() { sox -R -D "$@"; }
duration() { soxi -D "$1"; }
rms() { sox "$1" -n stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }'; }

detection_clips() {
  local dir=$1
  mkdir -p "$dir"
  # Speech from espeak-ng (phoneme input: plain "sss" would be read as letter names), trimmed
  # of its own leading and trailing silence.
  say_trimmed() {
    local out=$1 speed=$2 text=$3
    espeak-ng -s "$speed" -w "$work/raw.wav" "$text"
    sox_ "$work/raw.wav" "${fmt[@]}" "$out" silence 1 0.01 0.5% reverse silence 1 0.01 0.5% \
      reverse
  }
  silence() { sox_ -n "${fmt[@]}" "$2" trim 0 "$1"; }
  join() {
    local out=$1
    shift
    sox_ "$@" "${fmt[@]}" "$out"
  }

  say_trimmed "$work/pa.wav" 175 "pa"
  say_trimmed "$work/vowel-short.wav" 80 "[[A:]]"
  # Stretch the vowel to about 1.7 s without changing its pitch.
  local factor
  factor=$(awk -v d="$(duration "$work/vowel-short.wav")" 'BEGIN { printf "%.4f", d / 1.7 }')
  sox_ "$work/vowel-short.wav" "${fmt[@]}" "$work/vowel.wav" tempo -s "$factor"
  say_trimmed "$work/hiss.wav" 175 "[[S::::]]"

  silence 0.5 "$work/lead.wav"
  silence 1.0 "$work/tail.wav"
  silence 0.3 "$work/gap.wav"

  join "$work/clip-pa.wav" "$work/lead.wav" "$work/pa.wav" "$work/tail.wav"
  join "$work/clip-vowel.wav" "$work/lead.wav" "$work/vowel.wav" "$work/tail.wav"
  join "$work/clip-hiss.wav" "$work/lead.wav" "$work/hiss.wav" "$work/tail.wav"
  join "$work/clip-pa-pa.wav" "$work/lead.wav" "$work/pa.wav" "$work/gap.wav" "$work/pa.wav" \
    "$work/tail.wav"

  local name clip speech noise_amp
  for name in pa vowel hiss pa-pa; do
    clip="$work/clip-$name.wav"
    sox_ "$clip" -t raw "${fmt[@]}" "$dir/$name.raw"
    cp "$clip" "$dir/$name.wav"
    # White noise 10 dB below the speech's RMS (one "pa" for "pa pa"), over the whole clip.
    speech="$work/${name%%-*}.wav"
    noise_amp=$(awk -v r="$(rms "$speech")" 'BEGIN { printf "%.6f", r / sqrt(10) * sqrt(3) }')
    sox_ -n "${fmt[@]}" "$work/noise.wav" synth "$(duration "$clip")" whitenoise vol "$noise_amp"
    sox_ -m "$clip" "$work/noise.wav" "${fmt[@]}" "$dir/$name-noisy.wav"
    sox_ "$dir/$name-noisy.wav" -t raw "${fmt[@]}" "$dir/$name-noisy.raw"
  done
}

speech_clips() {
  local out=$1
  mkdir -p "$out"
  local words='pa <break time="700ms"/> ta <break time="700ms"/> uno <break time="700ms"/> dos
<break time="700ms"/> tres <break time="700ms"/> cuatro <break time="700ms"/> cinco
<break time="700ms"/> seis'
  espeak-ng -v es -m -w "$work/voice.wav" "<speak>$words</speak>"

  local raw=(-t raw "${fmt[@]}" -L)
  # 10 dB below full scale, 0.3 s of lead-in, cut to 10 s.
  sox -V1 -R -D "$work/voice.wav" "${fmt[@]}" "$work/speech.wav" gain -10 pad 0.3 3 trim 0 10
  sox_ -n "${fmt[@]}" "$work/white.wav" synth 10 whitenoise vol 0.5
  local volume
  volume=$(awk -v s="$(rms "$work/speech.wav")" -v w="$(rms "$work/white.wav")" \
    'BEGIN { printf "%.6f", s / sqrt(10) / w }')
  sox_ "$work/white.wav" "$work/noise.wav" vol "$volume"
  sox_ -m -v 1 "$work/speech.wav" -v 1 "$work/noise.wav" "$work/mix.wav"

  sox_ "$work/speech.wav" "${raw[@]}" "$out/speech.raw"
  sox_ "$work/noise.wav" "${raw[@]}" "$out/noise.raw"
  sox_ "$work/mix.wav" "${raw[@]}" "$out/speech-noise.raw"
}

tuning_clips() {
  local dir=$1
  mkdir -p "$dir"
  local lead=3 slot=1.5 syllables=(pa ta ka pa ta ka)
  # Each syllable trimmed of espeak-ng's own silence, then padded out to its slot.
  local i slots=()
  for i in "${!syllables[@]}"; do
    espeak-ng -v es -w "$work/raw.wav" "${syllables[$i]}"
    sox_ "$work/raw.wav" "${fmt[@]}" "$work/said-$i.wav" \
      silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse
    sox_ "$work/said-$i.wav" "${fmt[@]}" "$work/slot-$i.wav" pad 0 "$slot" trim 0 "$slot"
    slots+=("$work/slot-$i.wav")
  done
  sox_ "$work"/said-*.wav "${fmt[@]}" "$work/speech-only.wav"
  local speech_rms
  speech_rms=$(rms "$work/speech-only.wav")

  sox_ -n "${fmt[@]}" "$work/lead.wav" trim 0 "$lead"
  sox_ -n "${fmt[@]}" "$work/tail.wav" trim 0 1
  sox_ "$work/lead.wav" "${slots[@]}" "$work/tail.wav" "${fmt[@]}" "$dir/clean.wav"
  local seconds colour snr gain
  seconds=$(duration "$dir/clean.wav")
  for colour in white pink brown; do
    sox_ -n "${fmt[@]}" "$work/$colour.wav" synth "$seconds" "${colour}noise" vol 0.5
    for snr in 20 10 5; do
      gain=$(awk -v s="$speech_rms" -v n="$(rms "$work/$colour.wav")" -v d="$snr" \
        'BEGIN { printf "%.6f", s / n / 10 ^ (d / 20) }')
      sox_ -m -v 1 "$dir/clean.wav" -v "$gain" "$work/$colour.wav" "${fmt[@]}" \
        "$dir/$colour-$snr.wav"
    done
  done
  gain=$(awk -v s="$speech_rms" -v n="$(rms "$work/pink.wav")" \
    'BEGIN { printf "%.6f", s / n / 10 ^ (10 / 20) }')
  sox_ -v "$gain" "$work/pink.wav" "${fmt[@]}" "$dir/noise.wav"
}

say_clip() {
  local out=$1 text=$2 pad=${3:-0.5} noise=${4:-0}
  espeak-ng -v es -w "$work/speech.wav" "$text"
  sox_ "$work/speech.wav" -r 16000 -c 1 -b 16 "$work/padded.wav" pad "$pad" "$pad"
  if [ "$noise" = 0 ]; then
    mv "$work/padded.wav" "$out"
  else
    sox_ -n -r 16000 -c 1 -b 16 "$work/noise.wav" synth "$(duration "$work/padded.wav")" \
      whitenoise vol "$noise"
    sox_ -m -v 1 "$work/padded.wav" -v 1 "$work/noise.wav" -b 16 "$out"
  fi
}

case ${1:-} in
  detection) detection_clips "$2" ;;
  speech) speech_clips "$2" ;;
  tuning) tuning_clips "$2" ;;
  say) shift && say_clip "$@" ;;
  *)
    echo "usage: make-clips.sh detection DIR | speech DIR | tuning DIR | say OUT TEXT [PAD [NOISE]]" >&2
    exit 2
    ;;
esac
