#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A second, independent implementation of the detection engine (loop, voicing classifier,
utterance tracker, noise suppressor, real FFT) in plain Python, written apart from the C++
code and used as an oracle for it: every stored float is rounded with struct's 'f'.

Usage: engine_model.py [options] FILE.wav [--max-frames N]
Emits JSON lines like the replay tool: frame records and utterance records.
"""
import json
import math
import struct
import sys
import wave
from array import array
from functools import reduce
from operator import add, mul

_PK = struct.Struct('f')


def f32(x):
    try:
        return _PK.unpack(_PK.pack(x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


def f32v(vals):
    # array('f') stores with the C cast (round to nearest, overflow to inf)
    return array('f', vals).tolist()


def div(a, b):
    try:
        return a / b
    except ZeroDivisionError:
        if a == 0 or a != a:
            return math.nan
        return math.copysign(math.inf, a) * math.copysign(1.0, b)


def wrap16(v):
    return ((v + 32768) & 0xFFFF) - 32768


def trunc_int(x):
    if x != x or math.isinf(x):
        raise ValueError('non-finite to int: %r' % x)
    return int(x)


# ---------------------------------------------------------------- real FFT
TWO_PI_FFT = 6.28318530717959
PI = 3.141592653589793


def complex_fft(d, count, direction):
    L = 2 * count
    j = 1
    for i in range(1, L, 2):
        if j > i:
            d[i], d[j] = d[j], d[i]
            d[i + 1], d[j + 1] = d[j + 1], d[i + 1]
        h = count
        while h >= 2 and j > h:
            j -= h
            h >>= 1
        j += h
    s = 2
    while L > s:
        t = 2 * s
        theta = direction * (TWO_PI_FFT / float(s))
        sh = math.sin(theta / 2)
        alpha = -2.0 * (sh * sh)
        beta = math.sin(theta)
        wr, wi = 1.0, 0.0
        for o in range(1, s, 2):
            for i in range(o, L + 1, t):
                jj = i + s
                dj, dj1 = d[jj], d[jj + 1]
                tre = wr * dj - wi * dj1
                tim = f32(wr * dj1 + wi * dj)
                di, di1 = d[i], d[i + 1]
                d[jj] = di - tre
                d[jj + 1] = di1 - tim
                d[i] = di + tre
                d[i + 1] = di1 + tim
            wold = wr
            wr = wr + (wr * alpha - wi * beta)
            wi = wi * (1.0 + alpha) + wold * beta
        s = t


def real_fft(d, n, direction):
    half = n >> 1
    theta = PI / float(half)
    if direction == 1:
        c = -0.5
        complex_fft(d, half, 1)
    else:
        c = 0.5
        theta = -theta
    sh = math.sin(theta / 2)
    alpha = -2.0 * (sh * sh)
    beta = math.sin(theta)
    onepa = 1.0 + alpha
    wr = onepa
    wi = beta
    for k in range(1, n // 4):
        a = 2 * k + 1
        b = 2 * k + 2
        a2 = n - 2 * k + 1
        b2 = n - 2 * k + 2
        ere = f32(0.5 * (d[a] + d[a2]))
        eim = f32(0.5 * (d[b] - d[b2]))
        ore = f32(-c * (d[b] + d[b2]))
        oim = f32(c * (d[a] - d[a2]))
        d[a] = (ere + wr * ore) - wi * oim
        d[b] = eim + (wr * oim + wi * ore)
        d[a2] = (ere - wr * ore) + wi * oim
        d[b2] = (wr * oim + wi * ore) - eim
        wold = wr
        wr = wr + (wr * alpha - wi * beta)
        wi = wi * onepa + wold * beta
    if direction == 1:
        h1 = d[1]
        d[1] = h1 + d[2]
        d[2] = h1 - d[2]
    else:
        h1 = d[1]
        d[1] = 0.5 * (h1 + d[2])
        d[2] = 0.5 * (h1 - d[2])
        complex_fft(d, half, -1)


# ---------------------------------------------------------------- suppressor
N = 512
M = 256
HOP = 160
WL = 400

F_PRIOR_W = f32(0.9)
F_EPS = f32(0.001)
F_LO = f32(0.01)
F_HI = f32(1.0)
F_C32000 = f32(1.0 / 32000.0)


def smooth_across_bins(src, dst, n):
    x = n * F_C32000
    e1 = int(x * 100)
    e2 = int(x * 2200)
    e3 = int(x * 16000)
    nh = n // 2
    for j in range(1, e3 + 1):
        if j <= e1:
            lo, hi = j, j + 1
        elif j <= e2:
            lo, hi = j - 2, j + 2
        else:
            lo, hi = j - 4, j + 4
        lo = max(lo, 1)
        hi = min(hi, nh)
        acc = 0.0
        for k in range(lo, hi + 1):
            acc = f32(acc + src[k])
        dst[j] = f32(acc / (hi - lo + 1))
    return (e1, e2, e3)


class Suppressor:
    def __init__(self):
        n1 = N + 1
        self.spectrum = [0.0] * n1
        self.smoothedPower = [0.0] * n1
        self.slowPower = [0.0] * n1
        self.slowPowerSum = 0.0
        self.averagedPower = [0.0] * n1
        self.fastPower = [0.0] * n1
        self.averagingFactor = [f32(0.7)] * n1
        self.gainSmoothing = [f32(0.1)] * n1
        self.spectralChange = 0.0
        self.speechRun = [2] * n1
        self.noiseRun = [0] * n1
        self.noisePower = [f32(0.005)] * n1
        self.noisePowerPrev = [f32(0.005)] * n1
        self.noisePowerPrev2 = [f32(0.005)] * n1
        self.rawGain = [0.0] * n1
        self.gain = [0.0] * n1
        self.gainPrev = [0.0] * n1
        self.synthesisSpectrum = [0.0] * n1
        self.cleanSpectrum = [0.0] * n1
        self.overlapBuffer = [0] * n1
        self.window = [f32(0.5 * (1.0 - math.cos(i * 6.28318530717958 / (WL - 1))))
                       for i in range(WL)]
        self.noiseBias = [f32(3.0)] * n1
        self.postSnr = [0.0] * n1
        self.postSnrMean = [f32(1.0e9)] * n1
        self.priorSnr = [0.0] * n1
        self.priorSnrAvg = [0.0] * n1
        self.absenceProb = [0.0] * n1
        self.lowSnrRun = [0] * n1
        self.postSnrMargin = [f32(0.5) if l <= N // 10 else f32(1.5) for l in range(n1)]
        self.priorSnrLimit = [f32(0.5) if l <= N // 10 else f32(1.0) for l in range(n1)]
        self.stationaryRun = 0
        self.frameNumber = 0
        self.removeNoise = 1
        self.ramp_den = math.log(F_HI / F_LO)

    # Spectral analysis and noise tracking.
    def analyze(self, inp):
        sp = self.spectrum
        w = self.window
        for j in range(WL):
            sp[j + 1] = w[j] * inp[j]
        for j in range(WL, N):
            sp[j + 1] = 0.0
        real_fft(sp, N, 1)
        per = [0.0] * (M + 1)
        for l in range(1, M + 1):
            a = sp[2 * l - 1]
            b = sp[2 * l]
            per[l] = f32(a * a + b * b)
        smooth_across_bins(per, self.smoothedPower, N)
        sm = self.smoothedPower
        slow = self.slowPower
        avg = self.averagedPower
        fast = self.fastPower
        af = self.averagingFactor
        sps = 0.0
        for l in range(1, M + 1):
            slow[l] = f32(0.2 * sm[l] + 0.8 * slow[l])
            sps = f32(sps + slow[l])
            avg[l] = f32((1.0 - af[l]) * sm[l] + af[l] * avg[l])
            fast[l] = f32(0.8 * sm[l] + 0.2 * fast[l])
        self.slowPowerSum = sps
        self.synthesisSpectrum = sp[:]
        for l in range(1, M):
            if self.speechRun[l] == 1:
                self.noisePower[l] = self.noisePowerPrev2[l]
        fn = self.frameNumber
        if fn > 5:
            s = 0.0
            for l in range(1, M + 1):
                s = f32(s + abs(fast[l] - slow[l]))
            self.spectralChange = f32(div(s, sps))
        else:
            np_ = self.noisePower
            for l in range(1, M + 1):
                self.noiseRun[l] += 1
                self.postSnrMean[l] = f32(10.0)
                np_[l] = f32((max(fn - 1, 1) * np_[l] + avg[l]) / fn)
                slow[l] = np_[l]

    def estimate_snr(self):
        cs = self.cleanSpectrum
        for l in range(1, M + 1):
            D = self.noiseBias[l] * self.noisePower[l]
            ps = f32(div(self.averagedPower[l], D))
            self.postSnr[l] = ps
            d = ps - 1.0
            if F_EPS > d:
                d = F_EPS
            self.priorSnrAvg[l] = f32((self.priorSnrAvg[l] + self.priorSnr[l]) * 0.5)
            a = cs[2 * l - 1]
            b = cs[2 * l]
            self.priorSnr[l] = f32(div(F_PRIOR_W * (a * a + b * b), D) + (1.0 - F_PRIOR_W) * d)

    def update_run_counters(self):
        if self.spectralChange >= 0.4:
            self.stationaryRun = 0
        else:
            self.stationaryRun += 1
        for l in range(1, M + 1):
            if self.priorSnr[l] >= self.priorSnrLimit[l]:
                self.lowSnrRun[l] = 0
            else:
                self.lowSnrRun[l] += 1
            if not (self.postSnrMargin[l] + self.postSnrMean[l] >= self.postSnr[l]):
                self.lowSnrRun[l] = 0

    def update_noise(self):
        fn = self.frameNumber
        for l in range(1, M + 1):
            self.noisePowerPrev2[l] = self.noisePowerPrev[l]
            self.noisePowerPrev[l] = self.noisePower[l]
            if (fn > 5 and self.lowSnrRun[l] > 5) or self.stationaryRun > 15:
                self.speechRun[l] = 0
                if self.noiseRun[l] >= 5:
                    self.noisePower[l] = f32(0.95 * self.noisePower[l] + 0.05 * self.averagedPower[l])
                else:
                    if self.noiseRun[l] == 0:
                        self.postSnrMean[l] = f32(1.0)
                    self.noisePower[l] = f32(0.99 * self.noisePower[l] + 0.01 * self.averagedPower[l])
                gs = self.gainSmoothing[l]
                self.gain[l] = f32((1.0 - gs) * self.gainPrev[l] + gs * self.gain[l])
                sq = gs * gs
                self.gainSmoothing[l] = f32(sq) if sq >= 0.4 else f32(0.4)
                self.averagingFactor[l] = f32(0.7)
                self.noiseBias[l] = f32(1.0) if self.postSnr[l] - self.postSnrMean[l] >= 0.5 else f32(3.0)
                self.noiseRun[l] += 1
                self.postSnrMean[l] = f32(0.1 * self.postSnr[l] + 0.9 * self.postSnrMean[l])
            elif fn > 5:
                self.postSnrMean[l] = f32(1.0e9)
                self.speechRun[l] += 1
                self.noiseRun[l] = 0
                self.gainSmoothing[l] = f32(0.9)
                self.averagingFactor[l] = 0.0
                self.noiseBias[l] = f32(10.0) if l <= 5 else f32(1.0)
            if not (self.gain[l] >= 0.01):
                self.gain[l] = f32(0.01)

    # Presence probability, gain and synthesis.
    def ramp(self, x):
        if x < F_LO:
            return 0.0
        if x > F_HI:
            return 1.0
        return math.log((x + F_EPS) / F_LO) / self.ramp_den

    def estimate_absence(self):
        psa = self.priorSnrAvg
        s = 0.0
        for l in range(1, M + 1):
            s = s + psa[l]
        fm = f32(s / M)
        P = fm
        if not (P > F_LO):
            P = F_LO
        if P > F_HI:
            P = F_HI
        if fm < P * F_LO:
            Tf = 0.0
        elif fm > P * F_HI:
            Tf = 1.0
        else:
            Tf = math.log((fm / P + F_EPS) / F_LO) / self.ramp_den
        if fm < F_LO:
            Tf = 0.0
        for l in range(1, M + 1):
            Tl = self.ramp(psa[l])
            lo = max(l - 2, 1)
            hi = min(l + 2, M)
            acc = 0.0
            for k in range(lo, hi + 1):
                acc = acc + psa[k]
            nm = f32(acc / (hi - lo + 1))
            Tn = self.ramp(nm)
            self.absenceProb[l] = f32(1.0 - Tf * Tn * Tl)

    def compute_gain(self):
        for l in range(1, M + 1):
            q = self.absenceProb[l]
            self.gainPrev[l] = self.gain[l]
            A = f32(1.0 - q)
            x = self.priorSnr[l] / (A + F_EPS)
            D = f32(1.0 + x)
            R = div(x, D)
            v = f32(R * self.postSnr[l])
            W = R if v > 0 else 0.0
            if v > 10:
                v = f32(10.0)
            try:
                ev = math.exp(v)
            except OverflowError:
                ev = math.inf
            lam = div(ev, D) * div(A, q + F_EPS)
            p = div(lam, 1.0 + lam)
            self.rawGain[l] = f32(W * p)

    def apply_gain(self):
        syn = self.synthesisSpectrum
        g = self.gain
        cs = self.cleanSpectrum
        if self.removeNoise != 0:
            for l in range(1, M + 1):
                syn[2 * l] = syn[2 * l] * g[l]
                syn[2 * l - 1] = syn[2 * l - 1] * g[l]
            for i in range(1, N + 1):
                cs[i] = f32(syn[i])
        else:
            for l in range(1, M + 1):
                cs[2 * l] = f32(g[l] * syn[2 * l])
                cs[2 * l - 1] = f32(g[l] * syn[2 * l - 1])

    def overlap_add(self):
        syn = self.synthesisSpectrum
        ob = self.overlapBuffer
        for j in range(N):
            v = trunc_int(2 * syn[j + 1] / N)
            ob[j] = wrap16(ob[j] + v)
        out = ob[:HOP]
        for k in range(N - HOP):
            ob[k] = ob[k + HOP]
        for k in range(N - HOP, N):
            ob[k] = 0
        return out

    def suppress(self, inp):
        self.analyze(inp)
        self.estimate_snr()
        self.estimate_absence()
        self.compute_gain()
        smooth_across_bins(self.rawGain, self.gain, N)
        self.update_run_counters()
        self.update_noise()
        self.apply_gain()
        real_fft(self.synthesisSpectrum, N, -1)
        return self.overlap_add()


# ---------------------------------------------------------------- classifier
F_098 = f32(0.98)
F_054 = f32(0.54)
F_046 = f32(0.46)
F_2PI = f32(6.2831855)


def make_hamming(count):
    step = f32(F_2PI / (count - 1))
    return [f32(F_054 - F_046 * math.cos(i * step)) for i in range(count)]


def autocorrelate(s, lags):
    n = len(s)
    out = []
    for k in range(lags):
        if k >= n:
            out.append(0.0)
        else:
            out.append(reduce(add, map(mul, s, s[k:]), 0.0))
    return f32v(out)


def levinson(r):
    pred = [0.0] * 17
    prev = [0.0] * 17
    pred[0] = 1.0
    prev[0] = 1.0
    E = r[0]
    for i in range(1, 17):
        acc = r[i]
        for j in range(1, i):
            acc = f32(prev[j] * r[i - j] + acc)
        if E != 0:
            k = f32(-div(acc, E))
        else:
            k = acc
        pred[i] = k
        E = E * (1.0 - k * k)
        for j in range(1, i):
            pred[j] = f32(prev[j] + k * prev[i - j])
        prev = pred[:]
    pred[0] = 1.0
    return pred


def inverse_filter(pred, samples):
    p16 = pred[:16]
    padded = [0.0] * 15 + list(samples)
    return f32v([reduce(add, map(mul, p16, padded[n:n + 16]), 0.0) for n in range(len(samples))])


def find_peak_lag(ac):
    best = -1.0
    lag = -1
    for k in range(25, 250):
        if ac[k] > best:
            best = ac[k]
            lag = k
    return lag


def classify(history, hw, info=None):
    aw = list(history)
    for k in range(399, 0, -1):
        aw[k] = f32(aw[k] - F_098 * aw[k - 1])
    aw[0] = f32((1.0 - F_098) * aw[0])
    aw = f32v([hw[i] * aw[i] for i in range(400)])
    ac = autocorrelate(aw, 250)
    pred = levinson(ac)
    res = inverse_filter(pred, aw)
    ac2 = autocorrelate(res, 250)
    lag = find_peak_lag(ac2)
    if info is not None:
        info['lag'] = lag
        info['ac0'] = ac2[0]
        info['aclag'] = ac2[lag] if lag >= 0 else None
    if lag < 0:
        if info is not None:
            info['nolag'] = True
        return False
    if ac2[0] == 0:
        return False
    return div(ac2[lag], ac2[0]) > 0.25


# ---------------------------------------------------------------- loop
F_0025 = f32(0.0025)
F_00625 = f32(0.00625)
F_09 = f32(0.9)
F_0995 = f32(0.995)


class Settings:
    def __init__(self):
        self.levelScale = 30.0
        self.thresholdPosition = 15
        self.acceptUnvoiced = 1
        self.acceptVoiced = 1
        self.durationLimitA = 1
        self.durationLimitB = 100
        self.allowDoubleClick = 0
        self.noiseRemoval = 1
        self.actionIndex = 0
        self.running = 1


def run(samples, st, max_frames=None, emit=print, dump=None):
    nfr = len(samples) // 160
    frames = [samples[i * 160:(i + 1) * 160] for i in range(nfr)]
    hw = make_hamming(400)
    sup = Suppressor()
    levelHistory = [0] * 400
    voicingHistory = [0.0] * 400
    level = 0.0
    dcPI = 0.0
    dcPO = 0.0
    bar = 1
    inSilence, uLen, analysed, voicedF, lockout = 1, 0, 0, 0, 0
    levelHistory[160:320] = frames[0]
    count = nfr - 1
    if max_frames is not None:
        count = min(count, max_frames)
    for fi in range(1, count + 1):
        frame = frames[fi]
        levelHistory = levelHistory[160:] + list(frame)
        inp = levelHistory[:] + [0] * (N - 400)
        sup.removeNoise = 1 if st.noiseRemoval else 0
        sup.frameNumber += 1
        cleaned = sup.suppress(inp)
        m = trunc_int(f32(sum(levelHistory) * F_0025))
        levelHistory = [wrap16(v - m) for v in levelHistory]
        m2 = trunc_int(f32(sum(cleaned) * F_00625))
        c2 = [wrap16(v - m2) for v in cleaned]
        E = sum(v * v for v in c2)
        level = f32(math.log10(E * F_00625 + 1) + F_09 * level)
        meter = min(max(trunc_int(level), 0), int(st.levelScale))
        above = level > st.levelScale - st.thresholdPosition
        bar = min(max(bar + 1, 1), 300) if above else 1
        rec = {"type": "frame", "frame": fi, "level": level, "meter": meter, "bar": bar,
               "above": above, "voiced": False}
        if dump is not None:
            dump(fi, sup, cleaned)
        if not st.running:
            emit(rec)
            continue
        ys = []
        for x in frame:
            y = f32(x - dcPI + F_0995 * dcPO)
            dcPO = y
            dcPI = float(x)
            ys.append(y)
        voicingHistory = voicingHistory[160:] + ys
        info = {}
        voiced = classify(voicingHistory, hw, info)
        rec["voiced"] = voiced
        if info.get('nolag'):
            rec["nolag"] = True
        emit(rec)
        # tracker
        analysed += 1
        if lockout > 0:
            lockout += 1
            if lockout > 100:
                lockout = 0
        if voiced:
            voicedF += 1
        share = f32(voicedF * 100 / analysed)
        au, av = st.acceptUnvoiced, st.acceptVoiced
        if au and av:
            accept = True
        elif au and not av:
            accept = share < 50
        elif av and not au:
            accept = share > 50
        else:
            accept = False
        tabove = level > st.levelScale - st.thresholdPosition
        if inSilence:
            if tabove:
                inSilence = 0
                uLen = 1
                voicedF = 0
                analysed = 0
        else:
            if tabove:
                uLen += 1
            else:
                inSilence = 1
                voicedF = 0
                analysed = 0
                lo = min(st.durationLimitA, st.durationLimitB)
                hi = max(st.durationLimitA, st.durationLimitB)
                reason = None
                if not (lo <= uLen <= hi):
                    reason = "duration"
                elif not accept:
                    reason = "voicing"
                elif not (lockout == 0 or st.allowDoubleClick):
                    reason = "lockout"
                fired = reason is None
                if fired:
                    lockout = 1
                emit({"type": "utterance", "frame": fi, "length": uLen, "voicedShare": share,
                      "fired": fired, "reason": reason})


def read_wav(path):
    with wave.open(path, 'rb') as w:
        assert w.getsampwidth() == 2 and w.getnchannels() == 1
        data = w.readframes(w.getnframes())
    return list(array('h', data))


def main(argv):
    st = Settings()
    max_frames = None
    path = None
    i = 0
    while i < len(argv):
        a = argv[i]
        if a == '--max-frames':
            max_frames = int(argv[i + 1]); i += 2; continue
        if a == '--noise-removal':
            on = argv[i + 1] == 'on'
            st.noiseRemoval = 1 if on else 0
            st.levelScale = 30.0 if on else 90.0
            st.thresholdPosition = 15 if on else 45
            i += 2; continue
        if a == '--threshold-position':
            st.thresholdPosition = int(argv[i + 1]); i += 2; continue
        if a == '--limit-a':
            st.durationLimitA = int(argv[i + 1]); i += 2; continue
        if a == '--limit-b':
            st.durationLimitB = int(argv[i + 1]); i += 2; continue
        if a == '--unvoiced':
            st.acceptUnvoiced = 1 if argv[i + 1] == 'on' else 0; i += 2; continue
        if a == '--voiced':
            st.acceptVoiced = 1 if argv[i + 1] == 'on' else 0; i += 2; continue
        if a == '--double-click':
            st.allowDoubleClick = 1 if argv[i + 1] == 'on' else 0; i += 2; continue
        path = a
        i += 1
    samples = read_wav(path)
    out = sys.stdout

    def emit(rec):
        if rec["type"] == "frame":
            rec = dict(rec)
            rec["level"] = repr(rec["level"])
        elif rec["type"] == "utterance":
            rec = dict(rec)
            rec["voicedShare"] = repr(rec["voicedShare"])
        out.write(json.dumps(rec) + "\n")
        out.flush()

    run(samples, st, max_frames, emit)


if __name__ == '__main__':
    main(sys.argv[1:])
