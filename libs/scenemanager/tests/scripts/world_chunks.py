#!/usr/bin/python3
"""Walks a world chunk file by its byte layout, independently of the C++
reader: each chunk is a 10-byte tag, two zero bytes and a little-endian
int32 payload size, followed by the payload. Prints one line per chunk
("tag|size"), then for the header chunk "kind <byte 50> format <byte 51>
identifier <hex of bytes 0..9>", and finally "total <bytes walked> <file size>".
Exits with 1 when a chunk header is damaged or a payload runs past the end."""
import struct
import sys


def main(path):
    data = open(path, "rb").read()
    pos = 0
    header = None
    while pos < len(data):
        if pos + 16 > len(data):
            print("damaged chunk header at", pos)
            return 1
        tag = data[pos:pos + 10].decode("latin-1")
        pad = data[pos + 10:pos + 12]
        (size,) = struct.unpack_from("<i", data, pos + 12)
        if pad != b"\0\0" or size < 0 or pos + 16 + size > len(data):
            print("damaged chunk", repr(tag), "at", pos)
            return 1
        print("%s|%d" % (tag, size))
        if tag == "GAMEHDRQEL":
            header = data[pos + 16:pos + 16 + size]
        pos += 16 + size
    if header is not None and len(header) >= 52:
        print("kind %d format %d identifier %s" % (header[50], header[51], header[:10].hex()))
    print("total %d %d" % (pos, len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
