#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""compare_with_replay.py REPLAY WAV [replay options...]

Runs the recording through quelmora-replay (--jsonl --frames) and through the Python model,
and compares every frame (level to the bit, meter, bar, above, voiced) and every utterance
decision. Exits 1 on the first report of a difference, 0 when everything agrees."""
import io
import json
import subprocess
import sys

import engine_model as model


def main(argv):
    tool, path, options = argv[0], argv[1], argv[2:]
    replay = subprocess.run([tool, '--jsonl', '--frames'] + options + [path],
                            capture_output=True, text=True, check=True)
    records = [json.loads(line) for line in replay.stdout.splitlines() if line.strip()]
    frames = {r['frame']: r for r in records if r['type'] == 'frame'}
    utterances = [r for r in records if r['type'] == 'utterance']
    summary = [r for r in records if r['type'] == 'summary']

    captured = io.StringIO()
    stdout, sys.stdout = sys.stdout, captured
    try:
        model.main(options + [path])
    finally:
        sys.stdout = stdout
    expected = [json.loads(line) for line in captured.getvalue().splitlines()]
    expected_frames = [r for r in expected if r['type'] == 'frame']
    expected_utterances = [r for r in expected if r['type'] == 'utterance']

    differences = []
    for want in expected_frames:
        got = frames.get(want['frame'])
        if got is None:
            differences.append('frame %d missing' % want['frame'])
            continue
        if model.f32(float(got['level'])) != float(want['level']):
            differences.append('frame %d level %s, model %r' % (want['frame'], got['level'],
                                                                 want['level']))
        for key in ('meter', 'bar', 'above', 'voiced'):
            if got[key] != want[key]:
                differences.append('frame %d %s %r, model %r' % (want['frame'], key, got[key],
                                                                 want[key]))
    if len(utterances) != len(expected_utterances):
        differences.append('%d utterances, model %d' % (len(utterances),
                                                         len(expected_utterances)))
    for got, want in zip(utterances, expected_utterances):
        if (got['frame'], got['length'], model.f32(float(got['voicedShare'])), got['fired'],
                got['reason']) != (want['frame'], want['length'], float(want['voicedShare']),
                                   want['fired'], want['reason']):
            differences.append('utterance %r, model %r' % (got, want))
    if summary and summary[0]['frames'] != len(expected_frames):
        differences.append('%d frames, model %d' % (summary[0]['frames'], len(expected_frames)))

    for line in differences[:20]:
        print(line)
    print('%s %s: %d frames, %d utterances, %d differences' % (
        path, ' '.join(options), len(expected_frames), len(expected_utterances), len(differences)))
    return 1 if differences else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
