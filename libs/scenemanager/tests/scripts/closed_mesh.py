#!/usr/bin/python3
"""Checks that an OBJ triangle mesh is the closed surface of a box.

    closed_mesh.py MESH.obj

Every edge (corners matched by position to 1e-4) must be used by exactly two
triangles, once in each direction, and every triangle must lie in one of the
six planes of the vertices' bounding box (no face inside the solid). Prints
"triangles N", "edges N" and "area A"; on a failure a line naming it and
exit status 1.
"""
import sys
from collections import Counter

import numpy as np


def main():
    vertices, triangles = [], []
    with open(sys.argv[1]) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "v":
                vertices.append([float(p) for p in parts[1:4]])
            elif parts[0] == "f":
                corners = [int(p.split("/")[0]) - 1 for p in parts[1:]]
                for k in range(1, len(corners) - 1):
                    triangles.append((corners[0], corners[k], corners[k + 1]))
    v = np.array(vertices)
    key = [tuple(np.round(p / 1e-4).astype(np.int64)) for p in v]
    directed = Counter()
    for a, b, c in triangles:
        for p, q in ((a, b), (b, c), (c, a)):
            directed[(key[p], key[q])] += 1
    failures = []
    undirected = set()
    for (p, q), n in directed.items():
        undirected.add(frozenset((p, q)))
        back = directed.get((q, p), 0)
        if n != 1 or back != 1:
            failures.append("edge used %d times forward and %d backward" % (n, back))
    lo, hi = v.min(axis=0), v.max(axis=0)
    total = 0.0
    for a, b, c in triangles:
        t = v[[a, b, c]]
        total += 0.5 * np.linalg.norm(np.cross(t[1] - t[0], t[2] - t[0]))
        on_side = any(np.allclose(t[:, axis], lo[axis], atol=1e-4) or np.allclose(t[:, axis], hi[axis], atol=1e-4)
                      for axis in range(3))
        if not on_side:
            failures.append("internal triangle %s" % t.tolist())
    print("triangles", len(triangles))
    print("edges", len(undirected))
    print("area %.6f" % total)
    for f in failures[:10]:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
