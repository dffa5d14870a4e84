#!/usr/bin/env python3
"""Writes the game page's ambient loop: a slow pentatonic figure over a drone.

Every partial fits a whole number of cycles into the loop and every note dies
away inside it, so the file loops without a click. The output is the same
bytes on every run; the file is committed and only made again when this
script changes:

    tools/demo_portal/make_sound.py [OUT.wav]
    tools/demo_portal/make_sound.py --check   # exit 1 if the committed file is stale
"""
import math
import os
import struct
import sys
import wave

RATE = 16000
SECONDS = 6
N = RATE * SECONDS

# Notes of A minor pentatonic (Hz), started every half second.
SCALE = [220.0, 261.63, 293.66, 329.63, 392.0, 440.0, 523.25]
FIGURE = [0, 2, 4, 5, 4, 2, 1, 3, 6, 5, 3, 2]
DRONE = [110.0, 165.0]


def whole_cycles(freq):
    """The nearest frequency with a whole number of cycles in the loop."""
    return round(freq * SECONDS) / SECONDS


def render():
    out = [0.0] * N
    # Drone: two soft partials that swell and ebb once per loop.
    for f in DRONE:
        f = whole_cycles(f)
        for i in range(N):
            t = i / RATE
            swell = 0.6 + 0.4 * math.sin(2 * math.pi * t / SECONDS)
            out[i] += 0.10 * swell * math.sin(2 * math.pi * f * t)
    # Plucked notes, a bell-like pair of partials each.
    step = N // len(FIGURE)
    length = int(RATE * 1.6)
    for n, degree in enumerate(FIGURE):
        f = SCALE[degree]
        start = n * step
        for k in range(length):
            t = k / RATE
            env = min(1.0, t / 0.01) * math.exp(-3.2 * t)
            v = math.sin(2 * math.pi * f * t) + 0.3 * math.sin(2 * math.pi * 2 * f * t)
            out[(start + k) % N] += 0.22 * env * v  # The tail wraps to the start.
    return out


def frames():
    samples = render()
    peak = max(abs(s) for s in samples)
    scale = 0.8 * 32767 / peak
    return b"".join(struct.pack("<h", int(round(s * scale))) for s in samples)


def write(path):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames())


def check(path):
    with wave.open(path, "rb") as w:
        same = (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (1, 2, RATE) and \
            w.readframes(w.getnframes()) == frames()
    if not same:
        print(f"{path} is not what make_sound.py makes; run it again", file=sys.stderr)
    return 0 if same else 1


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "site", "dskm.portal.localhost", "wd", "audio", "mere.wav")
    if sys.argv[1:] == ["--check"]:
        sys.exit(check(default))
    write(sys.argv[1] if len(sys.argv) > 1 else default)
