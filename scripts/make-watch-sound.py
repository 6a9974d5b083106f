#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes resources/sounds/WATCH.wav: the short two-note chime played when a
# watched player arrives. 22050 Hz, 16-bit mono, about a third of a second.
import math
import struct
import sys
import wave
from pathlib import Path

RATE = 22050
NOTES = [(880.0, 0.14), (1318.5, 0.20)]  # A5 then E6


def samples():
    for freq, seconds in NOTES:
        count = int(RATE * seconds)
        for i in range(count):
            t = i / RATE
            attack = min(1.0, i / (0.005 * RATE))
            decay = math.exp(-5.0 * t / seconds)
            value = 0.45 * attack * decay * math.sin(2 * math.pi * freq * t)
            yield int(max(-1.0, min(1.0, value)) * 32767)


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else
               Path(__file__).resolve().parent.parent / "resources/sounds/WATCH.wav")
    with wave.open(str(out), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", s) for s in samples()))


if __name__ == "__main__":
    main()
