#!/usr/bin/env python3
"""Writes a material record (version 18) and a layer record byte by byte from
the stored layouts, independently of the C++ writer.

Usage: material_layout.py <material output> <layer output>

The values are fixed; EngineByteLayoutTest reads both files with the engine's
readers, checks every field and compares the engine's writer with them.
"""
import struct
import sys

VERSION = 18


def i8(v): return struct.pack('<b', v)
def u8(v): return struct.pack('<B', v)
def i16(v): return struct.pack('<h', v)
def i32(v): return struct.pack('<i', v)
def f32(v): return struct.pack('<f', v)
def f64(v): return struct.pack('<d', v)


def text(s):
    units = s.encode('utf-16-le')
    return i32(len(units) // 2) + units


def colour(r, g, b, a):
    # Short form: a byte 0, then the four current values.
    return u8(0) + f32(r) + f32(g) + f32(b) + f32(a)


def plain_value(v):
    # Animated float without animations: flag 0, value as float64.
    return u8(0) + f64(v)


def animated_value(v):
    # Flag 1, value, then the empty animation info: time, a byte, active
    # index -1 and no animations.
    return u8(1) + f64(v) + f64(0.0) + u8(0) + i32(-1) + i32(0)


def layer(marker):
    out = i32(marker) + i32(21) + i32(22)          # marker, second word, first word
    out += text('GLOW') + text('Amount:5')
    out += u8(1) + i32(2) + i32(1) + bytes(range(1, 9))         # image 2 x 1, 4 bytes a texel
    out += u8(0)                                                 # no mask
    out += u8(1) + i32(2) + i32(2) + f32(3.0) + bytes([0, 64, 128, 255])  # height field
    out += i32(1)                                                # one point
    out += i32(0) + i16(-3) + i16(4) + i16(5) + i16(-6) + i8(-1) + i8(2) + u8(200) + u8(40)
    out += i32(1)                                                # one line
    out += i32(0) + i32(1) + i32(-2) + i32(3) + i32(-4) + bytes([9, 8, 7, 6])
    return out


def stage():
    out = i32(0) + u8(2) + u8(3) + u8(1) + u8(4)     # marker, codes 2, 3, 1, 4
    out += plain_value(1.5) + u8(5) + i32(99)          # value 1, code 5, word
    out += text('t1') + text('t2')
    for i in range(2, 11):
        out += plain_value(i * 0.5)
    return out


def material():
    flags = 0x4 | 0x20 | 0x40 | 0x80 | 0x400
    out = i32(flags)
    out += colour(0.25, 0.5, 0.75, 1.0)
    out += bytes(range(1, 17))                         # id, 16 bytes
    out += text('Brick') + text('note')                # name, second text
    out += i32(32)                                     # record tag
    out += colour(0.1, 0.2, 0.3, 0.4) + colour(0.5, 0.6, 0.7, 0.8)
    out += colour(0.9, 1.0, 0.0, 0.5) + colour(0.125, 0.25, 0.375, 1.0)
    out += animated_value(12.5)                        # shininess
    out += bytes([0xDE, 0xAD, 0xBE, 0xEF])             # stored word
    out += i32(1)                                      # one texture
    out += i32(0) + i32(2) + i32(2) + i32(7)           # marker, width, height, word 1
    out += u8(1) + u8(3) + u8(1) + u8(0)               # flag 1, byte code 1, wrap S, wrap T
    out += i32(0) + i32(11) + i32(13)                  # marker, words 2 and 3
    out += u8(5) + u8(4) + u8(1) + u8(0)               # byte code 2, format, flag 2, index
    out += colour(1.0, 0.0, 0.0, 1.0)
    out += text('TEXTURE') + text('') + u8(0) + f32(2.5)  # name, file name, from file, height
    out += bytes(i * 10 for i in range(12))            # 2 x 2 texels, 3 bytes each
    out += i32(0) + i32(1) + layer(0) + i32(1) + stage()
    out += u8(6) + u8(7)                               # blend codes
    out += i32(44) + b''.join(f32(i * 1.5) for i in range(11))
    out += u8(2) + f32(0.5)                            # alpha test
    return out


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(sys.argv[1], 'wb') as f:
        f.write(material())
    with open(sys.argv[2], 'wb') as f:
        f.write(layer(7))
    return 0


if __name__ == '__main__':
    sys.exit(main())
