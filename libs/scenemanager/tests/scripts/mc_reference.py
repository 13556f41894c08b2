#!/usr/bin/python3
"""Compares triangles of a marching-cubes polygoniser with scikit-image.

    mc_reference.py FIELD TRIANGLES [LEVEL [measures]]

FIELD: int32 nx, ny, nz, then nx*ny*nz float32 samples, z fastest (the
sample (x, y, z) at index (x * ny + y) * nz + z), little-endian.
TRIANGLES: one line "x y z" per triangle corner, three lines per triangle,
in the field's index units.

Runs skimage.measure.marching_cubes with the classic method (Lorensen) at
LEVEL (1 by default) and prints, one "name value" per line (with
"measures" only the triangle counts, areas and volumes):
  ref_vertices / our_vertices    distinct vertex positions (closer than
                                 1e-5 counts as one)
  ref_to_ours / ours_to_ref      largest distance from a vertex of one set
                                 to the nearest of the other
  ref_triangles / our_triangles  triangle counts
  ref_area / our_area            surface areas
  ref_volume                     the volume the reference surface encloses
  our_volume                     the signed volume of our triangles
                                 (negative: the normals point inside)
"""
import struct
import sys

import numpy as np
from scipy.spatial import cKDTree
from skimage import measure


def distinct(points, radius=1e-5):
    # One representative per group of points closer than radius (an edge
    # crossing computed from its two ends differs in the last bits).
    tree = cKDTree(points)
    parent = list(range(len(points)))

    def root(i):
        while parent[i] != i:
            parent[i] = parent[parent[i]]
            i = parent[i]
        return i

    for i, j in tree.query_pairs(radius):
        parent[root(i)] = root(j)
    keep = sorted({root(i) for i in range(len(points))})
    return points[keep]


def signed_volume(tris):
    return float(np.einsum("ij,ij->i", tris[:, 0], np.cross(tris[:, 1], tris[:, 2])).sum() / 6.0)


def nearest(a, b):
    # Largest distance from a point of a to its nearest point of b.
    worst = 0.0
    for start in range(0, len(a), 512):
        chunk = a[start:start + 512]
        d = np.sqrt(((chunk[:, None, :] - b[None, :, :]) ** 2).sum(axis=2)).min(axis=1)
        worst = max(worst, float(d.max()))
    return worst


def area(tris):
    if len(tris) == 0:
        return 0.0
    return float(0.5 * np.linalg.norm(np.cross(tris[:, 1] - tris[:, 0], tris[:, 2] - tris[:, 0]), axis=1).sum())


def main():
    with open(sys.argv[1], "rb") as f:
        nx, ny, nz = struct.unpack("<3i", f.read(12))
        field = np.frombuffer(f.read(), dtype="<f4").astype(np.float64).reshape((nx, ny, nz))
    ours = np.loadtxt(sys.argv[2], dtype=np.float64, ndmin=2).reshape((-1, 3, 3))
    level = float(sys.argv[3]) if len(sys.argv) > 3 else 1.0
    verts, faces, _, _ = measure.marching_cubes(field, level=level, method="lorensen")
    ref_tris = verts[faces]
    if len(sys.argv) <= 4 or sys.argv[4] != "measures":
        ref_unique = distinct(np.unique(verts, axis=0))
        our_unique = distinct(np.unique(ours.reshape((-1, 3)), axis=0))
        print("ref_vertices", len(ref_unique))
        print("our_vertices", len(our_unique))
        print("ref_to_ours", nearest(ref_unique, our_unique))
        print("ours_to_ref", nearest(our_unique, ref_unique))
    print("ref_triangles", len(faces))
    print("our_triangles", len(ours))
    print("ref_area", area(ref_tris))
    print("our_area", area(ours))
    print("ref_volume", abs(signed_volume(ref_tris)) if len(faces) else 0.0)
    print("our_volume", signed_volume(ours) if len(ours) else 0.0)


if __name__ == "__main__":
    main()
