#!/usr/bin/env python3
"""Turns a box of voxel cells about the vertical axis with numpy's rot90.

Usage: rot90_voxels.py SX SY SZ K

The box holds the cells (x, y, z), x < SX, y < SY, z < SZ (array axes x, y,
z), each cell the number 1 + x * 10000 + y * 100 + z. K quarter turns take x
towards -z (cell (x, z) to (z, -x - 1)), so the turn goes from the z axis to
the x axis. Prints the turned shape, then every cell, x outermost, then y,
then z, one number a line.
"""
import sys

import numpy as np

sx, sy, sz, k = (int(a) for a in sys.argv[1:5])
x, y, z = np.meshgrid(np.arange(sx), np.arange(sy), np.arange(sz), indexing="ij")
cells = 1 + x * 10000 + y * 100 + z
turned = np.rot90(cells, k, axes=(2, 0))
print(*turned.shape)
for value in turned.reshape(-1):
    print(int(value))
