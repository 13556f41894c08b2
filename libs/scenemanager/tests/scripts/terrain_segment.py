#!/usr/bin/python3
"""Writes a terrain segment file (".terr") field by field from the record's
byte layout, independently of the program's reader, and lists what it put in.

  terrain_segment.py FILE ORIGIN_X ORIGIN_Z [HOLE_X HOLE_Z ...]

File: int32 format number 1, then the segment record: uint32 stamp, 131 x 131
float32 heights (row z + 1, column x + 1 holds sample (x, z), x and z from -1
to 129), the second grid of 17161 float32 and the 16642 layer records of
8 bytes, both run-length coded (control byte c, n = c & 0x7F; c & 0x80: one
value repeated n times, else n values; runs of length 0 appear too), int32
origin x, int32 origin z, int32 third value, int32 element count and the
elements (int32 flags, nine float32, uint32 value, uint32 extra value when
flags & 0x100).

Prints one line per sample (x, z) of 0..128: "x z height hole grid2" with
the float32 values exactly as stored (repr of the rounded value).
"""
import math
import struct
import sys

SIDE = 131
SAMPLES = 129
LAYERS = 16642


def height(x, z):
    return 2.5 * math.sin(x * 0.11) + 1.75 * math.cos(z * 0.07) + 0.01 * ((x * 7 + z * 3) % 11)


def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]


def runs(values, size):
    """Run-length codes packed values of size bytes: repeats of three or more
    become repeat runs, the rest copy runs; a zero-length run of each kind is
    put in front."""
    out = bytearray()
    out += bytes([0x80]) + values[0]       # empty repeat run, value consumed
    out += bytes([0x00])                   # empty copy run
    i = 0
    n = len(values)
    while i < n:
        j = i
        while j < n and j - i < 127 and values[j] == values[i]:
            j += 1
        if j - i >= 3:
            out += bytes([0x80 | (j - i)]) + values[i]
            i = j
            continue
        k = i
        while k < n and k - i < 127:
            if k + 2 < n and values[k] == values[k + 1] == values[k + 2]:
                break
            k += 1
        k = max(k, i + 1)
        out += bytes([k - i]) + b''.join(values[i:k])
        i = k
    return bytes(out)


def main():
    path = sys.argv[1]
    ox = int(sys.argv[2])
    oz = int(sys.argv[3])
    holes = set()
    rest = sys.argv[4:]
    for a in range(0, len(rest) - 1, 2):
        holes.add((int(rest[a]), int(rest[a + 1])))

    heights = []
    for z in range(-1, SIDE - 1):
        for x in range(-1, SIDE - 1):
            heights.append(f32(height(x, z)))
    grid2 = [struct.pack('<f', float((x // 16) % 3)) for z in range(-1, SIDE - 1) for x in range(-1, SIDE - 1)]
    layers = []
    for k in range(LAYERS):
        x, z = k % SAMPLES, k // SAMPLES
        hole = 1 if (x, z) in holes and z < SAMPLES else 0
        layers.append(bytes([1, 2, 3, hole | 4, 5, 6, 7, 8]))

    body = bytearray()
    body += struct.pack('<i', 1)
    body += struct.pack('<I', 0xC0FFEE)
    body += struct.pack('<%df' % len(heights), *heights)
    body += runs(grid2, 4)
    body += runs(layers, 8)
    body += struct.pack('<iii', ox, oz, 77)
    body += struct.pack('<i', 2)
    body += struct.pack('<i9fI', 0, *([1.0] * 9), 5)
    body += struct.pack('<i9fII', 0x100, *([2.0] * 9), 6, 7)
    with open(path, 'wb') as f:
        f.write(body)

    lines = []
    for z in range(SAMPLES):
        for x in range(SAMPLES):
            h = heights[(z + 1) * SIDE + (x + 1)]
            g = struct.unpack('<f', grid2[(z + 1) * SIDE + (x + 1)])[0]
            lines.append('%d %d %r %d %r' % (x, z, h, 1 if (x, z) in holes else 0, g))
    sys.stdout.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
