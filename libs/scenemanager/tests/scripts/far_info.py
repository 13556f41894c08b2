#!/usr/bin/python3
"""Reads and writes far-view information files with Python's zlib only.

check FILE: inflates the file, checks the layout (magic 0x2312001, version 21,
body version 1, three arrays of 256 x 256 with their widths) and prints
"ok <inflated bytes> <sum of heights> <sum of normals> <height at 5,7>".
write FILE WIDTH HEIGHT: writes a file whose stored widths and heights say
WIDTH x HEIGHT but whose arrays are full 256 x 256: height (i, j) = i + 256 j
(mod 65536), reserved zero, normals (i, j, 7) mod 256.
"""
import struct
import sys
import zlib

N = 256


def check(path):
    data = zlib.decompress(open(path, "rb").read())
    magic, version, body = struct.unpack_from("<iiB", data, 0)
    if (magic, version, body) != (0x2312001, 21, 1):
        print("bad header", hex(magic), version, body)
        return 1
    pos = 9
    sums = []
    first = None
    for size in (2, 2, 3):
        w, h = struct.unpack_from("<ii", data, pos)
        pos += 8
        if (w, h) != (N, N):
            print("bad size", w, h)
            return 1
        n = w * h * size
        block = data[pos:pos + n]
        pos += n
        if size == 2:
            values = struct.unpack("<%dH" % (w * h), block)
            if first is None:
                first = values[5 + 7 * N]
            sums.append(sum(values))
        else:
            sums.append(sum(block))
    if pos != len(data):
        print("trailing bytes", len(data) - pos)
        return 1
    print("ok", len(data), sums[0], sums[2], first)
    return 0


def write(path, w, h):
    out = struct.pack("<iiB", 0x2312001, 21, 1)
    heights = bytearray()
    for j in range(N):
        for i in range(N):
            heights += struct.pack("<H", (i + N * j) % 65536)
    out += struct.pack("<ii", w, h) + bytes(heights)
    out += struct.pack("<ii", w, h) + bytes(N * N * 2)
    normals = bytearray()
    for j in range(N):
        for i in range(N):
            normals += bytes((i % 256, j % 256, 7))
    out += struct.pack("<ii", w, h) + bytes(normals)
    open(path, "wb").write(zlib.compress(out))
    return 0


if __name__ == "__main__":
    if sys.argv[1] == "check":
        sys.exit(check(sys.argv[2]))
    sys.exit(write(sys.argv[2], int(sys.argv[3]), int(sys.argv[4])))
