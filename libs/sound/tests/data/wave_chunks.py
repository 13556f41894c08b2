#!/usr/bin/python3
"""An independent RIFF walker for the wave tests.

  wave_chunks.py walk FILE
      prints "<data offset> <data size>" of the first "data" chunk
  wave_chunks.py remake IN OUT KIND
      rewrites a plain PCM wave file made by sox with other chunks around
      the same samples. KIND: fmt18, extensible, list-before, list-after,
      odd-chunk, float-tag
"""
import struct
import sys


def chunks(data):
    at = 12
    while at + 8 <= len(data):
        cid, size = struct.unpack_from("<4sI", data, at)
        yield cid, at + 8, size
        at += 8 + size + (size & 1)


def walk(path):
    data = open(path, "rb").read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE"
    for cid, body, size in chunks(data):
        if cid == b"data":
            print(body, min(size, len(data) - body))
            return
    print("none")


def chunk(cid, body):
    out = struct.pack("<4sI", cid, len(body)) + body
    return out + (b"\0" if len(body) & 1 else b"")


def remake(src, dst, kind):
    data = open(src, "rb").read()
    fmt = pcm = None
    for cid, body, size in chunks(data):
        if cid == b"fmt ":
            fmt = data[body:body + 16]
        elif cid == b"data":
            pcm = data[body:body + size]
    tag, channels, rate, avg, align, bits = struct.unpack("<HHIIHH", fmt)
    listc = chunk(b"LIST", b"INFOISFT" + struct.pack("<I", 5) + b"sox\0\0\0")
    fmt16 = chunk(b"fmt ", fmt)
    if kind == "fmt18":
        fmtc = chunk(b"fmt ", fmt + b"\0\0")
    elif kind == "extensible":
        guid = struct.pack("<H", 1) + b"\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71"
        mask = 0x3 if channels == 2 else 0x4
        ext = struct.pack("<HHIIHHHHI", 0xFFFE, channels, rate, avg, align, bits, 22, bits, mask) + guid
        fmtc = chunk(b"fmt ", ext)
    elif kind == "float-tag":
        fmtc = chunk(b"fmt ", struct.pack("<HHIIHH", 3, channels, rate, avg, align, bits))
    else:
        fmtc = fmt16
    body = b""
    if kind == "list-before":
        body += listc
    body += fmtc
    if kind == "list-after":
        body += listc
    if kind == "odd-chunk":
        body += chunk(b"note", b"odd")  # 3 bytes and a pad byte
    body += chunk(b"data", pcm)
    open(dst, "wb").write(b"RIFF" + struct.pack("<I", 4 + len(body)) + b"WAVE" + body)


if __name__ == "__main__":
    if sys.argv[1] == "walk":
        walk(sys.argv[2])
    else:
        remake(sys.argv[2], sys.argv[3], sys.argv[4])
