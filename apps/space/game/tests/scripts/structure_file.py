#!/usr/bin/python3
"""Writes a voxel structure file from its byte table, independently of the
game's own writer: python3 structure_file.py <out> <case>.

Cases:
  tower    version 20, size (2, 8, 1) at (10, 20, 30): column (0, 0) stone
           (type 3) from 0 to 5 then air, column (1, 0) one run of type 4
           with words 2 and 7; one object "Lamp" at (11, 22, 33) facing 2.
  old      version 11: the same voxels, the object named in one-byte
           Windows-1252 characters "Caf\xe9".
  nomagic  the tower with magic 2047.
"""
import struct
import sys


def structure(version, magic, name_bytes):
    out = bytearray()
    out += struct.pack("<ii", magic, version)
    out += struct.pack("<iii", 2, 8, 1)
    out += struct.pack("<iii", 10, 20, 30)
    # z outermost, then x: per column the run count, then per run the start
    # and the three words.
    out += struct.pack("<H", 2)
    out += struct.pack("<hIII", 0, 3, 0, 0)
    out += struct.pack("<hIII", 5, 0, 0, 0)
    out += struct.pack("<H", 1)
    out += struct.pack("<hIII", 0, 4, 2, 7)
    out += struct.pack("<i", 1)
    out += struct.pack("<i", 0)
    out += name_bytes
    out += struct.pack("<iii", 11, 22, 33)
    out += struct.pack("<i", 2)
    return bytes(out)


def utf16(text):
    units = text.encode("utf-16-le")
    return struct.pack("<i", len(units) // 2) + units


def main():
    path, case = sys.argv[1], sys.argv[2]
    if case == "tower":
        data = structure(20, 2048, utf16("Lamp"))
    elif case == "old":
        narrow = "Caf\u00e9".encode("cp1252")
        data = structure(11, 2048, struct.pack("<i", len(narrow)) + narrow)
    elif case == "nomagic":
        data = structure(20, 2047, utf16("Lamp"))
    else:
        sys.exit("unknown case " + case)
    with open(path, "wb") as f:
        f.write(data)


main()
