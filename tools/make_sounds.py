#!/usr/bin/env python3
"""Synthesises the game's eight sound effects into res/assets/sounds/.

Standard library only (the MP3s go through lame). Deterministic: the same
files come out on every run.
  tools/make_sounds.py [output folder]
"""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 22050


def tone(freq, dur, vol=0.5, attack=0.005, decay=None, harmonics=((1, 1.0),), vibrato=0.0):
    """A note with a soft attack and an exponential tail."""
    n = int(dur * RATE)
    decay = decay if decay is not None else dur / 4
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = freq * (1 + vibrato * math.sin(2 * math.pi * 6 * t))
        phase += 2 * math.pi * f / RATE
        env = min(1.0, t / attack) * math.exp(-t / decay)
        # Fade the last 5 ms so no note ends on a click.
        env *= min(1.0, (n - i) / (0.005 * RATE))
        s = sum(a * math.sin(h * phase) for h, a in harmonics)
        out.append(vol * env * s)
    return out


def silence(dur):
    return [0.0] * int(dur * RATE)


def mix(*tracks, offsets=None):
    offsets = offsets or [0.0] * len(tracks)
    length = max(int(o * RATE) + len(t) for t, o in zip(tracks, offsets))
    out = [0.0] * length
    for t, o in zip(tracks, offsets):
        start = int(o * RATE)
        for i, s in enumerate(t):
            out[start + i] += s
    return out


def noise(dur, vol, rng, lowpass_from, lowpass_to, attack=0.05):
    """Noise through a one-pole low-pass whose cut-off sweeps (a woosh)."""
    n = int(dur * RATE)
    out, y = [], 0.0
    for i in range(n):
        t = i / n
        cut = lowpass_from + (lowpass_to - lowpass_from) * t
        a = 1 - math.exp(-2 * math.pi * cut / RATE)
        y += a * (rng.uniform(-1, 1) - y)
        env = min(1.0, (i / RATE) / attack) * math.sin(math.pi * t) ** 0.7
        out.append(vol * env * y * 3)
    return out


def note(name):
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = names[name[0]] + (1 if "#" in name else 0) + 12 * (int(name[-1]) - 4)
    return 440.0 * 2 ** (semis / 12)


BELL = ((1, 1.0), (2, 0.35), (3, 0.12), (4.2, 0.05))
SOFT = ((1, 1.0), (2, 0.2), (3, 0.05))


def coins():
    return mix(tone(note("B5"), 0.12, 0.35, harmonics=BELL, decay=0.06),
               tone(note("E6"), 0.35, 0.4, harmonics=BELL, decay=0.12), offsets=[0, 0.07])


def rack_tap():
    rng = random.Random(7)
    click = [0.3 * rng.uniform(-1, 1) * math.exp(-i / (0.002 * RATE)) for i in range(int(0.02 * RATE))]
    return mix(click, tone(note("A4") * 1.5, 0.07, 0.35, attack=0.001, decay=0.015, harmonics=SOFT))


def correct_answer():
    notes = ["C5", "E5", "G5", "C6"]
    parts = [tone(note(n), 0.35 if i < 3 else 0.6, 0.3, harmonics=BELL, decay=0.15 if i < 3 else 0.3)
             for i, n in enumerate(notes)]
    return mix(*parts, offsets=[0, 0.08, 0.16, 0.24])


def wrong_answer():
    low = ((1, 1.0), (2, 0.5), (3, 0.3), (5, 0.1))
    return mix(tone(note("E3"), 0.25, 0.35, harmonics=low, decay=0.2, vibrato=0.01),
               tone(note("C3"), 0.45, 0.35, harmonics=low, decay=0.3, vibrato=0.015), offsets=[0, 0.2])


def countdown():
    return tone(note("A5"), 0.25, 0.4, harmonics=SOFT, decay=0.08)


def win():
    run = ["G4", "C5", "E5", "G5"]
    parts = [tone(note(n), 0.3, 0.25, harmonics=BELL, decay=0.12) for n in run]
    chord = [tone(note(n), 1.0, 0.2, harmonics=BELL, decay=0.45) for n in ("C5", "E5", "G5", "C6")]
    return mix(*parts, *chord, offsets=[0, 0.1, 0.2, 0.3] + [0.42] * 4)


def cat_loading():
    return noise(0.6, 0.5, random.Random(3), 300, 4000)


def texte_sims():
    rng = random.Random(11)
    parts, offsets, t = [], [], 0.0
    for _ in range(7):
        f = rng.choice([note("E5"), note("G5"), note("A5"), note("C6"), note("D6")])
        d = rng.uniform(0.04, 0.07)
        parts.append(tone(f, d, 0.25, attack=0.004, decay=d / 2, harmonics=SOFT, vibrato=0.03))
        offsets.append(t)
        t += d + 0.015
    return mix(*parts, offsets=offsets)


def write_wav(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = min(1.0, 0.9 / peak)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(32767 * s * scale)) for s in samples))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "res", "assets", "sounds")
    os.makedirs(out, exist_ok=True)
    wavs = {"coins.wav": coins, "rackTap.wav": rack_tap, "correct_answer.wav": correct_answer,
            "wrong_answer.wav": wrong_answer, "countdown.wav": countdown, "win.wav": win}
    for name, make in wavs.items():
        write_wav(os.path.join(out, name), make())
    for name, make in {"cat_loading.mp3": cat_loading, "texte_sims.mp3": texte_sims}.items():
        with tempfile.TemporaryDirectory() as tmp:
            wav = os.path.join(tmp, "effect.wav")
            write_wav(wav, make() + silence(0.05))
            subprocess.run(["lame", "--quiet", "-b", "96", wav, os.path.join(out, name)], check=True)


if __name__ == "__main__":
    main()
