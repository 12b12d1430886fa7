#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the Linux and the Windows quelmora-replay (the latter under wine) on the same clips with
the same options and compares them frame by frame.

  compare_replay_platforms.py LINUX_REPLAY WINDOWS_REPLAY_EXE BUILD_DIR

The two C libraries round a few sines, cosines and logarithms differently in the last bit, so a
frame's stored level may differ by an ulp or so. Such a frame may show another meter position,
or the other side of the threshold, only when its two levels straddle that step; the voicing
verdict, the duration bar and every utterance decision must be equal, unless a straddle earlier
in the clip explains them. Anything else is a fault: exit 1. Prints how many frames' levels
differ and by how much. WINEPREFIX and the like come from the environment.
"""
import json
import os
import subprocess
import sys
import struct

# Raw 16 kHz mono s16le clips of the build tree (loop and suppressor clips), and the options.
CASES = [
    ("clips/pa.raw", []),
    ("clips/pa.raw", ["--noise-removal", "off"]),
    ("clips/pa-pa.raw", ["--double-click", "on"]),
    ("clips/hiss.raw", ["--voiced", "off"]),
    ("clips/vowel.raw", ["--limit-a", "120", "--limit-b", "40"]),
    ("clips/pa-pa-noisy.raw", ["--threshold-position", "0"]),
    ("clips/hiss-noisy.raw", ["--noise-removal", "off"]),
    ("clips/pa-noisy.raw", []),
    ("clips/vowel-noisy.raw", []),
    ("speech-clips/speech.raw", []),
    ("speech-clips/speech.raw", ["--noise-removal", "off"]),
    ("speech-clips/speech-noise.raw", []),
    ("speech-clips/speech-noise.raw", ["--threshold-position", "0"]),
    ("speech-clips/speech-noise.raw", ["--threshold-position", "30"]),
    ("speech-clips/speech-noise.raw", ["--noise-removal", "off", "--threshold-position", "90"]),
    ("speech-clips/speech-noise.raw", ["--limit-a", "300", "--limit-b", "1"]),
    ("speech-clips/speech-noise.raw", ["--unvoiced=off", "--voiced=off", "--double-click=on",
                          "--action=enter"]),
]

UTTERANCE_KEYS = ("frame", "fired", "length", "action", "reason")


def run(command):
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    return [json.loads(line) for line in out.replace("\r", "").splitlines() if line]


def ulps(a, b):
    """Distance between two float32 values in units in the last place."""
    ia, ib = (struct.unpack("<i", struct.pack("<f", x))[0] for x in (a, b))
    ia, ib = (x if x >= 0 else -(x & 0x7FFFFFFF) for x in (ia, ib))
    return abs(ia - ib)


def compare(linux, windows, label):
    """Returns (faults, frames, differing levels, largest ulps, largest absolute difference)."""
    faults = []
    lf = [r for r in linux if r["type"] == "frame"]
    wf = [r for r in windows if r["type"] == "frame"]
    if len(lf) != len(wf):
        return [f"{label}: {len(lf)} frames on Linux, {len(wf)} on Windows"], 0, 0, 0, 0.0
    differing, worst_ulps, worst_abs = 0, 0, 0.0
    first_straddle = None
    for a, b in zip(lf, wf):
        if a["level"] != b["level"]:
            differing += 1
            worst_ulps = max(worst_ulps, ulps(a["level"], b["level"]))
            worst_abs = max(worst_abs, abs(a["level"] - b["level"]))
        straddle = a["level"] != b["level"] and (a["meter"] != b["meter"] or
                                                 a["above"] != b["above"])
        if straddle and first_straddle is None:
            first_straddle = a["frame"]
        if (a["meter"] != b["meter"] or a["above"] != b["above"]) and not straddle:
            faults.append(f"{label}: frame {a['frame']} differs with equal levels")
        explained = first_straddle is not None and a["frame"] >= first_straddle
        if (a["voiced"] != b["voiced"] or a["bar"] != b["bar"]) and not explained:
            faults.append(f"{label}: frame {a['frame']}: voicing or bar differ: {a} / {b}")
    lu = [tuple(r.get(k) for k in UTTERANCE_KEYS) for r in linux if r["type"] == "utterance"]
    wu = [tuple(r.get(k) for k in UTTERANCE_KEYS) for r in windows if r["type"] == "utterance"]
    if lu != wu:
        if first_straddle is None:
            faults.append(f"{label}: utterance decisions differ:\n  {lu}\n  {wu}")
        else:
            print(f"{label}: decisions differ after the straddle at frame {first_straddle}")
    if first_straddle is not None:
        print(f"{label}: levels straddle a step first at frame {first_straddle}")
    return faults, len(lf), differing, worst_ulps, worst_abs


def main():
    linux_replay, windows_replay, build_dir = sys.argv[1:4]
    if not os.path.exists(linux_replay):
        print(f"no Linux build to compare with: {linux_replay}")
        return 77
    faults, frames, differing, worst_ulps, worst_abs = [], 0, 0, 0, 0.0
    for clip, options in CASES:
        path = os.path.join(build_dir, clip)
        if not os.path.exists(path):
            faults.append(f"missing clip {path}")
            continue
        args = ["--raw", "--jsonl", "--frames", *options, path]
        label = " ".join([clip, *options])
        linux = run([linux_replay, *args])
        windows = run(["wine", windows_replay, *args])
        f, n, d, u, a = compare(linux, windows, label)
        faults += f
        frames += n
        differing += d
        worst_ulps = max(worst_ulps, u)
        worst_abs = max(worst_abs, a)
        print(f"{label}: {n} frames, {d} levels differ")
    print(f"cases: {len(CASES)}, frames: {frames}, levels differing: {differing} "
          f"(largest {worst_ulps} ulp, {worst_abs:.3g})")
    for fault in faults:
        print("FAULT:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
