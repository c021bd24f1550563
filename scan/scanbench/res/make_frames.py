#!/usr/bin/env python3
# Draws the progress window's animation: 20 frames of a 48 x 48 spinner (a dark arc of 90 degrees whose
# start advances 18 degrees a frame) on white, the colour the window treats as transparent, and the empty
# white frame drawn before each one. Writes 24-bit BMPs beside this script: frame00.bmp .. frame19.bmp
# and frame_empty.bmp.
import math
import os
import struct

SIZE = 48
OUTER, INNER = 21.0, 15.0


def bmp(pixels):
    row = SIZE * 3
    pad = (4 - row % 4) % 4
    data = b""
    for y in range(SIZE - 1, -1, -1):   # bottom-up rows
        for x in range(SIZE):
            g = pixels[y][x]
            data += bytes((g, g, g))
        data += b"\0" * pad
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(data), 3780, 3780, 0, 0)
    return header + info + data


def frame(start):
    pixels = []
    for y in range(SIZE):
        line = []
        for x in range(SIZE):
            dx, dy = x + 0.5 - SIZE / 2, y + 0.5 - SIZE / 2
            r = math.hypot(dx, dy)
            angle = (math.degrees(math.atan2(dy, dx)) - start) % 360
            line.append(0x40 if INNER <= r <= OUTER and angle < 90 else 255)
        pixels.append(line)
    return pixels


here = os.path.dirname(os.path.abspath(__file__))
for i in range(20):
    with open(os.path.join(here, "frame%02d.bmp" % i), "wb") as out:
        out.write(bmp(frame(i * 18)))
with open(os.path.join(here, "frame_empty.bmp"), "wb") as out:
    out.write(bmp([[255] * SIZE for _ in range(SIZE)]))
