#!/usr/bin/env python3
"""Writes binary records of an animated float value with Python's struct module,
straight from the byte layout of the records (little-endian throughout):

value record : u8 animated flag, f64 current value, then the set when flag is 1
set record   : f64 0, u8 0, i32 active index (-1 none), i32 animation count
animation    : code (16 bytes from version 11 on, else 8), i32 flags,
               i32 position ms, i32 length ms, i32 point count, then per linear
               float point f64 value and i32 time ms (+ i32 and 4 f32 zeros
               when flags has bit 2)
"""
import struct
import sys
from pathlib import Path


def animation(words, flags, pos_ms, len_ms, points, version):
    code = struct.pack('<4i', *words)
    b = code if version > 10 else code[:8]
    b += struct.pack('<4i', flags, pos_ms, len_ms, len(points))
    for value, ms in points:
        b += struct.pack('<di', value, ms)
        if flags & 2:
            b += struct.pack('<i4f', 0, 0.0, 0.0, 0.0, 0.0)
    return b


def value_record(version):
    anims = [
        animation((1, 2, 3, 4), 1, 500, 2000, [(0.0, 0), (4.0, 1000), (-1.5, 2000)], version),
        animation((7, 0, 0, 0), 2, 0, 1063, [(3.0, 250)], version),
        animation((9, 9, 0, 0), 3, -63, 0, [], version),
    ]
    return struct.pack('<Bd', 1, 2.5) + struct.pack('<dBii', 0.0, 0, 1, len(anims)) + b''.join(anims)


def decode(data, version):
    """Decodes a value record; returns (value, active, [(code, flags, pos, len, points)])."""
    off = 0
    flag, value = struct.unpack_from('<Bd', data, off)
    off += 9
    if not flag:
        return value, None, []
    _, _, active, count = struct.unpack_from('<dBii', data, off)
    off += 17
    anims = []
    for _ in range(count):
        n = 16 if version > 10 else 8
        code = data[off:off + n]
        off += n
        flags, pos, length, npts = struct.unpack_from('<4i', data, off)
        off += 16
        pts = []
        for _ in range(npts):
            v, ms = struct.unpack_from('<di', data, off)
            off += 12 + (20 if flags & 2 else 0)
            pts.append((v, ms))
        anims.append((code, flags, pos, length, pts))
    assert off == len(data)
    return value, active, anims


if __name__ == '__main__':
    out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent)
    for version in (10, 11):
        data = value_record(version)
        assert decode(data, version)[1] == 1
        (out / f'float_value_v{version}.bin').write_bytes(data)
