#!/usr/bin/python3
"""Shortest fine route over a metre grid, computed with networkx (Dijkstra).

Input file:
  line 1: costType waterLevel
  line 2: start x z, goal x z (voxels)
  then one line per metre cell of the corridor: x z surfaceHeight (voxels)
Cells are the points goal + 4 * (i, j) that lie in the corridor. A step goes
to any of the eight cells one metre (4 voxels) away and costs, into cell b
with height h(b) from a with h(a):
  straight = metre distance, slope = sqrt(((h(b) - h(a)) / 4)^2 + straight^2)
  type 2: straight + 4 * w, w = 0 when h + 8 < water, 0.5 when h < water,
          else 1, and at most (h - 500) / 524 when h > 500
  type 1 / 3: v = sqrt(slope^2 - straight^2); sqrt((4 v or 8 v)^2 + straight^2)
  other: slope
Prints the length of the shortest route from the goal to the start, or
"none" when there is no route.
"""
import math
import sys

import networkx as nx


def weight(h, water):
    if h + 8 < water:
        w = 0.0
    elif h < water:
        w = 0.5
    else:
        w = 1.0
    if h > 500:
        w = min(w, (h - 500) / 524.0)
    return w


def cost(kind, water, a, b, ha, hb):
    dx = (a[0] - b[0]) * 0.25
    dz = (a[1] - b[1]) * 0.25
    straight = math.hypot(dx, dz)
    rise = (hb - ha) * 0.25
    slope = math.sqrt(rise * rise + straight * straight)
    if kind == 2:
        return straight + 4.0 * weight(hb, water)
    if kind in (1, 3):
        v = math.sqrt(max(0.0, slope * slope - straight * straight))
        f = 4.0 if kind == 1 else 8.0
        return math.hypot(f * v, straight)
    return slope


def main(path):
    with open(path) as f:
        kind, water = (int(v) for v in f.readline().split())
        sx, sz, gx, gz = (int(v) for v in f.readline().split())
        height = {}
        for line in f:
            x, z, h = (int(v) for v in line.split())
            height[(x, z)] = h
    g = nx.DiGraph()
    g.add_nodes_from(height)
    steps = [(dx, dz) for dx in (-4, 0, 4) for dz in (-4, 0, 4) if (dx, dz) != (0, 0)]
    for a, ha in height.items():
        for dx, dz in steps:
            b = (a[0] + dx, a[1] + dz)
            if b in height:
                g.add_edge(a, b, weight=cost(kind, water, a, b, ha, height[b]))
    try:
        print("%.6f" % nx.dijkstra_path_length(g, (gx, gz), (sx, sz)))
    except (nx.NetworkXNoPath, nx.NodeNotFound):
        print("none")


if __name__ == "__main__":
    main(sys.argv[1])
