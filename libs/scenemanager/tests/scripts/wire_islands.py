#!/usr/bin/env python3
"""Checks wire islands against the connected components of their voxels.

Input lines: x y z island (one wire voxel each). Two voxels are joined when
they differ by at most one on every axis (26-neighbourhood). Prints
"components C islands I split S joined J": S counts components spread over
more than one island, J islands spread over more than one component.
"""
import itertools
import sys

import networkx as nx


def main(path):
    island = {}
    with open(path) as f:
        for line in f:
            x, y, z, i = (int(v) for v in line.split())
            island[(x, y, z)] = i
    g = nx.Graph()
    g.add_nodes_from(island)
    steps = [d for d in itertools.product((-1, 0, 1), repeat=3) if d != (0, 0, 0)]
    for (x, y, z) in island:
        for dx, dy, dz in steps:
            n = (x + dx, y + dy, z + dz)
            if n in island:
                g.add_edge((x, y, z), n)
    components = list(nx.connected_components(g))
    split = sum(1 for c in components if len({island[v] for v in c}) > 1)
    owner = {}
    for k, c in enumerate(components):
        for v in c:
            owner[v] = k
    by_island = {}
    for v, i in island.items():
        by_island.setdefault(i, set()).add(owner[v])
    joined = sum(1 for s in by_island.values() if len(s) > 1)
    print(f"components {len(components)} islands {len(by_island)} split {split} joined {joined}")


if __name__ == "__main__":
    main(sys.argv[1])
