#!/usr/bin/env python3
"""Follows the wave file OpenAL Soft's wave back end writes (44100 Hz, stereo, 16 bits)
as it grows and tells when voice lines start and end: the loudness of each quarter
second against the room's own sound (a low share of the last twenty seconds' quarters
that are not silent).
A line starts when three quarters of a second are well above the room, and ends once a
second and a half is back near it. Every tenth of a second it rewrites STATE with one line:

    LINES QUIET_SECONDS SOUND_SECONDS

(the lines begun so far, how long it has been quiet, the seconds of sound written).

    voice_watch.py WAVE STATE
"""
import math
import os
import sys
import time
import array

wave_path, state_path = sys.argv[1], sys.argv[2]
RATE, FRAME = 44100, 4
QUARTER = RATE // 4
levels = []          # root mean square of each quarter second
lines, loud, quiet_quarters = 0, False, 0
offset = 44


def write_state():
    seconds = (offset - 44) / (RATE * FRAME)
    with open(state_path + ".new", "w") as state:
        state.write("%d %.2f %.2f\n" % (lines, quiet_quarters / 4, seconds))
    os.replace(state_path + ".new", state_path)


while True:
    try:
        size = os.path.getsize(wave_path)
    except OSError:
        size = 0
    if size < offset:  # a new start began a new file
        offset, levels, lines, loud, quiet_quarters = 44, [], 0, False, 0
    while size - offset >= QUARTER * FRAME:
        with open(wave_path, "rb") as wave:
            wave.seek(offset)
            data = wave.read(QUARTER * FRAME)
        offset += len(data)
        samples = array.array("h", data)
        levels.append(math.sqrt(sum(s * s for s in samples) / len(samples)))
        recent = sorted(level for level in levels[-80:] if level > 20) or [0.0]
        room = max(recent[len(recent) // 5], 50.0)
        threshold = 1.7 * room
        if levels[-1] < threshold:
            quiet_quarters += 1
        else:
            quiet_quarters = 0
        if not loud and len(levels) >= 3 and min(levels[-3:]) > threshold:
            loud = True
            lines += 1
        elif loud and quiet_quarters >= 6:
            loud = False
    write_state()
    time.sleep(0.1)
