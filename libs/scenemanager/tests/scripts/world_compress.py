#!/usr/bin/env python3
"""Packs a world chunk file into the compressed form with Python's zlib.

usage: world_compress.py IN OUT LEVEL [plain|wrong-u|corrupt|nested]

The compressed form: a 16-byte chunk header whose tag has 'C' at position 6
and whose length field is the uncompressed length, the int32 compressed
length, then the zlib stream.
"""
import struct
import sys
import zlib


def pack(data, level, claimed=None):
    body = zlib.compress(data, level)
    u = len(data) if claimed is None else claimed
    return b"GAMEHDCQEL\0\0" + struct.pack("<i", u) + struct.pack("<i", len(body)) + body


def main():
    src, dst, level = sys.argv[1], sys.argv[2], int(sys.argv[3])
    mode = sys.argv[4] if len(sys.argv) > 4 else "plain"
    data = open(src, "rb").read()
    if mode == "plain":
        out = pack(data, level)
    elif mode == "wrong-u":
        out = pack(data, level, len(data) + 1)
    elif mode == "corrupt":
        out = bytearray(pack(data, level))
        # Damage the middle of the deflate body (past the zlib header).
        mid = 20 + 2 + (len(out) - 22) // 2
        for i in range(mid, min(mid + 8, len(out) - 4)):
            out[i] ^= 0x5A
        out = bytes(out)
    elif mode == "nested":
        out = pack(pack(data, level), level)
    else:
        raise SystemExit("unknown mode " + mode)
    open(dst, "wb").write(out)


if __name__ == "__main__":
    main()
