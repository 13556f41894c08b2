#!/usr/bin/env python3
# Writes packed voxel boxes made by Python's zlib at levels 0, 1 and 9:
# header <6i (origin x, y, z, width, height, depth), then 12-byte cells
# (three little-endian uint32 words) in storage order; cell i holds
# (i, 7 * i + 1, 0xABCD0000 + i).
import struct, zlib, os
here = os.path.dirname(os.path.abspath(__file__))
origin, size = (-5, 7, 100), (2, 3, 4)
n = size[0] * size[1] * size[2]
raw = struct.pack('<6i', *origin, *size) + b''.join(
    struct.pack('<3I', i, 7 * i + 1, 0xABCD0000 + i) for i in range(n))
for level in (0, 1, 9):
    with open(os.path.join(here, 'voxelbox_level%d.zlib' % level), 'wb') as f:
        f.write(zlib.compress(raw, level))
