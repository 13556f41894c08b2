#!/usr/bin/python3
"""Writes a big-segment file field by field from the stream's byte tables,
independently of the program's writer, and lists the cell values it put in.

  segment_writer.py write FILE [VERSION]   deflated segment stream of big
      segment (0, 0), edge 1024; prints "x y z w0 w1 w2" per sample cell
  segment_writer.py hostile DAMAGE FILE    the same file damaged (see write())
  segment_writer.py inflate FILE           prints the first two int32 of the
      inflated file (magic in hex, version)
  segment_writer.py column FILE            one column record with content
      in every field (see column()), uncompressed
  segment_writer.py check FILE OFFSET      inflates the zlib stream of an
      N-prefixed field (uint32 N at OFFSET, then N bytes) and prints its
      length and the number of its non-zero bytes

A column record: 16 height segments (flags byte: bit 0 generated, 1
recalculated, 2 prebuilt; state byte; int32 entity count; saved entities of
int32 reserved, 9 floats position / box minimum / box maximum, uint32 L and
L zlib bytes of a description), int32 heightMin, heightMax, heightMin2,
heightMax2, uint32 N1 and N1 zlib bytes of 128 x 128 generation records of
24 bytes, uint32 object count, uint32 N2 and N2 zlib bytes of 12-byte object
records (uint32 word, int16 x, y, z, 2 unused bytes).

Stream: int32 magic 0x02312000, int32 version, 64 column records (16 height
segments of flags byte, state byte, int32 0; four int32 state words; int32 0
generation bytes; int32 object word; int32 0 object bytes), the wire block
(int32 0, 0, 0 records, 0 records) only above version 20, then the octree
records breadth first: kind 0 full leaf (uint16 edge, origin, property, list
byte, axis-order byte, int32 byte count, runs of uint16 length and three
uint32), kind 1 single leaf (uint16 edge, origin, property, three uint32),
kind 2 inner node (10-byte summary), kind 3 packed sub-tree (summary, int32
count, zlib of int32 version and the sub-tree's records).
"""
import struct
import sys
import zlib
from collections import deque

NO_DENSITY = 255.0 / 127.0
# (inner, middle, outer) axis per order / 3; axis 0 x, 1 y, 2 z.
ORDER_AXES = [(0, 1, 2), (0, 2, 1), (1, 0, 2), (1, 2, 0), (2, 0, 1), (2, 1, 0)]


def summary():
    return struct.pack('<HHHf', 0, 0, 0, NO_DENSITY)


def plain_property():
    return b'\x00' + summary() + b'\x00'


class Single:
    def __init__(self, value):
        self.value = value

    def record(self, origin, edge):
        return (struct.pack('<BH3i', 1, edge, *origin) + plain_property() +
                struct.pack('<3I', *self.value))

    def cell(self, local):
        return self.value


class Full:
    """An 8-cube whose cells come from a function, coded in one axis order."""

    def __init__(self, fn, order):
        self.fn = fn
        self.order = order

    def record(self, origin, edge):
        assert edge == 8
        inner, middle, outer = ORDER_AXES[self.order // 3]
        runs = []
        c = [0, 0, 0]
        for c[outer] in range(8):
            for c[middle] in range(8):
                for c[inner] in range(8):
                    v = self.fn(c[0], c[1], c[2])
                    if runs and runs[-1][1] == v:
                        runs[-1][0] += 1
                    else:
                        runs.append([1, v])
        body = b''.join(struct.pack('<H3I', n, *v) for n, v in runs)
        return (struct.pack('<BH3i', 0, 8, *origin) + plain_property() +
                struct.pack('<BBi', 1, self.order, len(body)) + body)

    def cell(self, local):
        return self.fn(*local)


class Inner:
    def __init__(self, children):
        assert len(children) == 8
        self.children = children

    def record(self, origin, edge):
        return b'\x02' + summary()


class Packed:
    """A sub-tree of edge 32 kept as a zlib stream."""

    def __init__(self, inner):
        self.inner = inner

    def record(self, origin, edge):
        assert edge == 32
        data = zlib.compress(struct.pack('<i', 21) + section(self.inner, origin, edge))
        return b'\x03' + summary() + struct.pack('<i', len(data)) + data


def child_origin(origin, edge, i):
    h = edge // 2
    return (origin[0] + (i & 1) * h, origin[1] + ((i >> 1) & 1) * h, origin[2] + ((i >> 2) & 1) * h)


def section(top, origin, edge):
    out = [top.record(origin, edge)]
    queue = deque()
    if isinstance(top, Inner):
        queue.append((top, origin, edge))
    while queue:
        node, o, e = queue.popleft()
        for i, child in enumerate(node.children):
            co = child_origin(o, e, i)
            out.append(child.record(co, e // 2))
            if isinstance(child, Inner):
                queue.append((child, co, e // 2))
    return b''.join(out)


def cells(node, origin, edge, samples):
    """Sample cells of every leaf (all cells of full leaves)."""
    if isinstance(node, Packed):
        node = node.inner
    if isinstance(node, Inner):
        for i, child in enumerate(node.children):
            cells(child, child_origin(origin, edge, i), edge // 2, samples)
        return
    if isinstance(node, Full):
        points = [(x, y, z) for z in range(8) for x in range(8) for y in range(8)]
    else:
        points = [(0, 0, 0), (edge - 1, edge - 1, edge - 1), (edge // 2, 0, edge - 1)]
    for p in points:
        samples.append((origin[0] + p[0], origin[1] + p[1], origin[2] + p[2], node.cell(p)))


def stone(n):
    return (3, n, 0)


def build_tree():
    # Full leaves of several axis orders inside an inner node of edge 16.
    fulls = [Full(lambda x, y, z, k=k: (1 + (x + 2 * y + 3 * z + k) % 4, k, y), 3 * k) for k in range(6)]
    fulls += [Full(lambda x, y, z: (5, 0x1000, 7) if y < 3 else (0, 0, 0), 9),
              Full(lambda x, y, z: (2, z, x), 15)]
    inner16 = Inner(fulls)
    inner32 = Inner([inner16] + [Single(stone(100 + i)) for i in range(1, 8)])
    packed_inner16 = Inner([Single(stone(300 + i)) for i in range(8)])
    packed = Packed(Inner([packed_inner16] + [Single(stone(200 + i)) for i in range(1, 8)]))
    inner64 = Inner([inner32, packed] + [Single(stone(400 + i)) for i in range(2, 8)])
    node = inner64
    for edge in (128, 256, 512, 1024):
        node = Inner([node] + [Single(stone(edge + i)) for i in range(1, 8)])
    return node


def write(path, version, damage=None):
    """damage (hostile files, column (0, 0) or the whole file): 'magic'
    another magic number, 'zlib' the compressed file cut in half, 'n1' a
    generation byte count of 2^31 - 1, 'objects' an object count of 2^31 - 1,
    'entities' an entity count of 2^31 - 1, 'length' one entity whose
    description length (8,000,000) reaches beyond the file, 'state9' a
    height segment in state 9."""
    magic = 0x1234567 if damage == 'magic' else 0x02312000
    out = [struct.pack('<ii', magic, version)]
    for i in range(64):
        first = i == 0
        segments = []
        for j in range(16):
            state = 9 if first and j == 0 and damage == 'state9' else 0
            if first and j == 0 and damage == 'entities':
                segments.append(struct.pack('<BBi', 0, 0, 0x7FFFFFFF))
            elif first and j == 0 and damage == 'length':
                segments.append(struct.pack('<BBii9fI', 0, 0, 1, 0, *([0.0] * 9), 8000000))
            else:
                segments.append(struct.pack('<BBi', 0, state, 0))
        out.append(b''.join(segments))
        out.append(struct.pack('<4i', -1, 0, 0, 0))
        n1 = 0x7FFFFFFF if first and damage == 'n1' else 0
        objects = 0x7FFFFFFF if first and damage == 'objects' else 0
        out.append(struct.pack('<iii', n1, objects, 0))
    if version > 20:
        out.append(struct.pack('<4i', 0, 0, 0, 0))
    top = build_tree()
    out.append(section(top, (0, 0, 0), 1024))
    packed = zlib.compress(b''.join(out))
    if damage == 'zlib':
        packed = packed[:len(packed) // 2]
    with open(path, 'wb') as f:
        f.write(packed)
    samples = []
    cells(top, (0, 0, 0), 1024, samples)
    for x, y, z, v in samples:
        print(x, y, z, *v)


def inflate(path):
    with open(path, 'rb') as f:
        data = zlib.decompress(f.read())
    magic, version = struct.unpack_from('<ii', data)
    print('%08x %d' % (magic, version))


def saved_entity(reserved, position, box_min, box_max, description):
    packed = zlib.compress(description)
    return (struct.pack('<i9fI', reserved, *position, *box_min, *box_max, len(packed)) + packed)


def column(path):
    """Segment 0: flags 5 (generated, prebuilt), state 2, one entity
    (reserved 7, position (1, 2, 3), box (0.5, 1.5, 2.5)-(1.5, 2.5, 3.5),
    description b'crate'); segment 1: flags 2, state 4; segment 2: state 9;
    the others flags 0, state 1. Heights 10, 20, 11, 21. Generation record
    of voxel column (x, z): word 0 = x + 1000 z, the other words 0. Two
    objects: (0x00050003, 4, 300, 9) and (0x00020001, 127, 1, 0)."""
    out = []
    entity = saved_entity(7, (1, 2, 3), (0.5, 1.5, 2.5), (1.5, 2.5, 3.5), b'crate')
    out.append(struct.pack('<BBi', 5, 2, 1) + entity)
    out.append(struct.pack('<BBi', 2, 4, 0))
    out.append(struct.pack('<BBi', 0, 9, 0))
    for _ in range(13):
        out.append(struct.pack('<BBi', 0, 1, 0))
    out.append(struct.pack('<4i', 10, 20, 11, 21))
    # Record (x, z) at index x + 128 z.
    generation = b''.join(struct.pack('<6I', x + 1000 * z, 0, 0, 0, 0, 0)
                          for z in range(128) for x in range(128))
    packed = zlib.compress(generation)
    out.append(struct.pack('<I', len(packed)) + packed)
    objects = (struct.pack('<Ihhh2x', 0x00050003, 4, 300, 9) +
               struct.pack('<Ihhh2x', 0x00020001, 127, 1, 0))
    packed = zlib.compress(objects)
    out.append(struct.pack('<II', 2, len(packed)) + packed)
    with open(path, 'wb') as f:
        f.write(b''.join(out))


def check(path, offset):
    with open(path, 'rb') as f:
        data = f.read()
    n, = struct.unpack_from('<I', data, offset)
    body = zlib.decompress(data[offset + 4:offset + 4 + n])
    print(len(body), sum(1 for b in body if b))


if __name__ == '__main__':
    if sys.argv[1] == 'write':
        write(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 21)
    elif sys.argv[1] == 'hostile':
        write(sys.argv[3], 21, sys.argv[2])
    elif sys.argv[1] == 'column':
        column(sys.argv[2])
    elif sys.argv[1] == 'check':
        check(sys.argv[2], int(sys.argv[3]))
    else:
        inflate(sys.argv[2])
