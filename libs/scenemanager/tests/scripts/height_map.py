#!/usr/bin/python3
"""Reference heights of a world height map, computed from the PNG file alone.

height_map.py FILE: decodes the 8-bit RGB or RGBA PNG with Python's zlib
(no image library) and prints "W H", then one line per pixel, rows from the
top, left to right: "height level2 level1". height is the first channel
smoothed as (4 c + left + right + up + down) / 8 with the neighbours taken
around the edges, scaled to 0..65535 and cut to an integer; level2 is the
third channel, level1 the second (both 0..255).
"""
import struct
import sys
import zlib


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise SystemExit("only 8-bit RGB or RGBA without interlacing")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                line[i] = (line[i] + paeth(a, b, c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def main():
    width, height, rows = read_png(sys.argv[1])
    print(width, height)
    for y in range(height):
        for x in range(width):
            def red(xx, yy):
                return rows[yy % height][xx % width][0] / 255.0
            v = (4 * red(x, y) + red(x - 1, y) + red(x + 1, y) + red(x, y - 1) + red(x, y + 1)) / 8
            h = 0 if v < 0 else 65535 if v > 1 else int(v * 65535)
            _, g, b = rows[y][x]
            print(h, b, g)
    return 0


if __name__ == "__main__":
    sys.exit(main())
