#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole-process CPU of quelmora-replay beside speexdsp's preprocessor (denoise and voice
# activity) on the same ten minutes of speech with pauses in light noise, paired run by run
# with farm-bench; then the cost of resampled input (44.1 kHz stereo, 48 kHz mono) against
# the 16 kHz file, and the replay's peak memory on 10 s and on 3 h of audio.
#   measure-replay-cost.sh [BUILD_DIR] [RUNS]     (defaults: build 5)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}

cmake --build "$build" --target quelmora-replay quelmora-speex-preprocess \
  denoise_speech_clips >/dev/null
replay="$build/tools/quelmora-replay"
speex="$build/tools/quelmora-speex-preprocess"
clips="$build/speech-clips"

dir=$(mktemp -d /tmp/quelmora-replay-cost.XXXXXX)
trap 'rm -rf "$dir"' EXIT
raw=(-t raw -e signed-integer -b 16 -c 1 -r 16000 -L)

# The 10 s speech clip with its white noise 20 dB lower than in the noisy clip (30 dB below
# the speech), sixty times over.
sox -R -D -m -v 1 "${raw[@]}" "$clips/speech.raw" -v 0.1 "${raw[@]}" "$clips/noise.raw" \
  "${raw[@]}" "$dir/ten-seconds.raw"
sox -R -D "${raw[@]}" "$dir/ten-seconds.raw" "${raw[@]}" "$dir/ten-minutes.raw" repeat 59
sox -R -D "${raw[@]}" "$dir/ten-seconds.raw" "$dir/ten-seconds.wav"
sox -R -D "${raw[@]}" "$dir/ten-minutes.raw" "$dir/ten-minutes.wav"
sox -R -D "$dir/ten-minutes.wav" -r 44100 -c 2 "$dir/ten-minutes-44k-stereo.wav" rate -v
sox -R -D "$dir/ten-minutes.wav" -r 48000 "$dir/ten-minutes-48k.wav" rate -v

quiet() { echo "sh -c 'exec $* >/dev/null 2>&1'"; }
bench() {  # bench NAME A B: paired runs, the median ratio A/B last
  echo "== $1"
  eval "farm-bench -n $runs --timeout 3600 --vs \"$(quiet "$3")\" -- $(quiet "$2")"
}

bench "replay / speexdsp, 10 min at 16 kHz" "$replay $dir/ten-minutes.wav" \
  "$speex $dir/ten-minutes.raw"
bench "replay 44.1 kHz stereo / replay 16 kHz" "$replay $dir/ten-minutes-44k-stereo.wav" \
  "$replay $dir/ten-minutes.wav"
bench "replay 48 kHz / replay 16 kHz" "$replay $dir/ten-minutes-48k.wav" \
  "$replay $dir/ten-minutes.wav"

# Peak memory: 10 s against 3 h (the ten minutes eighteen times over).
sox -R -D "$dir/ten-minutes.wav" "$dir/three-hours.wav" repeat 17
for clip in ten-seconds three-hours; do
  peak=$(/usr/bin/time -f %M "$replay" "$dir/$clip.wav" 2>&1 >/dev/null | tail -1)
  echo "== peak memory, $clip: $peak KiB"
done
