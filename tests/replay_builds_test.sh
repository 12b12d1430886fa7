#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Replays one clip with two builds of quelmora-replay (the normal and the sanitizer build) and
# requires the same bytes from both: replay_builds_test.sh BINARY PEER CLIP.
# Exits 77 (skipped) when the peer has not been built.
set -euo pipefail
binary=$1
peer=$2
clip=$3
if [ ! -x "$peer" ]; then
  echo "no peer build at $peer; skipped"
  exit 77
fi

tmp=$(mktemp -d /tmp/quelmora-replay-builds.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
sox -R -D "$clip" -r 44100 -c 2 -b 16 "$tmp/stereo44.wav"

failed=0
for input in "$clip" "$tmp/stereo44.wav"; do
  for options in "--jsonl --frames" "--jsonl --frames --noise-removal off" \
                 "--jsonl --voiced off --threshold-position 12" \
                 "--frames --double-click on --action enter --limit-a 5 --limit-b 40"; do
    # shellcheck disable=SC2086
    "$binary" $options "$input" >"$tmp/mine" 2>"$tmp/mine.err"
    # shellcheck disable=SC2086
    "$peer" $options "$input" >"$tmp/peer" 2>"$tmp/peer.err"
    if ! cmp -s "$tmp/mine" "$tmp/peer" || ! cmp -s "$tmp/mine.err" "$tmp/peer.err"; then
      echo "different output for: $options $input"
      diff "$tmp/mine" "$tmp/peer" | head -20 || true
      diff "$tmp/mine.err" "$tmp/peer.err" | head -5 || true
      failed=1
    else
      echo "same output ($(wc -l <"$tmp/mine") lines) for: $options $(basename "$input")"
    fi
  done
done
exit "$failed"
