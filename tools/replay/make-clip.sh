#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Speaks TEXT into a repeatable 16 kHz mono 16-bit clip, padded with silence and optionally
# mixed with white noise: make-clip.sh OUT TEXT [PAD_SECONDS [NOISE_VOLUME]]
set -euo pipefail
out=$1
text=$2
pad=${3:-0.5}
noise=${4:-0}

tmp=$(mktemp -d /tmp/quelmora-clip.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
espeak-ng -v es -w "$tmp/speech.wav" "$text"
# -R: repeatable (no random seed); -D: no dither.
sox -R -D "$tmp/speech.wav" -r 16000 -c 1 -b 16 "$tmp/padded.wav" pad "$pad" "$pad"
if [ "$noise" = 0 ]; then
  mv "$tmp/padded.wav" "$out"
else
  seconds=$(soxi -D "$tmp/padded.wav")
  sox -R -D -n -r 16000 -c 1 -b 16 "$tmp/noise.wav" synth "$seconds" whitenoise vol "$noise"
  sox -R -D -m -v 1 "$tmp/padded.wav" -v 1 "$tmp/noise.wav" -b 16 "$out"
fi
