#!/usr/bin/python3
"""An independent single-precision reference of terrain generators 2 and 3.

    terrain_v23.py OURS

OURS: a text file. Its first line is "version seed waterPosition worldHeight
meter halfWidth gameFolder". Then the profiles of the step modifiers, one
line "P v0 v1 ..." each: version 3 med, vulkan, canyon; version 2 med,
vulkan, desert, canyon. Then per column a line "C x z height climate
moisture soilDepth moistureBits landFactor plantSpacing" (x, z in voxels;
landFactor -7 where the generator left it) followed by a line "T t0 t1 ..."
with the block types of the voxels y = 0, 1, ... of that column (none for
most columns), without the snow cover.

The profiles are checked against this script's own reading of the template
images of the game folder (Pillow); the columns are computed with the
given profiles, so the heights can be compared closely. Everything is numpy
float32, every operation rounded to single precision in the order the
formulas are written. Prints one "name value" per line:
  columns, profiles, profile_error, height_error, climate_error, land_error,
  spacing_error, bits_mismatches, river_columns, voxels, type_mismatches
"""
import os
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import terrain_v1 as v1  # noqa: E402

f = np.float32
PI = v1.PI
clamp01, osum, value2 = v1.clamp01, v1.osum, v1.value2

TABLES2 = [t.copy() for t in v1.TABLES1] + [None]
for k, t in {1: [0.9, 0, 0.3, 0.9, 0.7, 1, 0.6, 0.3, 0.8, 0.5, 1, 0.6],
             2: [1, 1, 1, 0.7, 0.3, 1, 0.6, 0.5, 1, 0.8, 1, 1],
             9: [0, 3, 1.2, 0.2, 0, 0, 0, 0, 0, 0, 0, 0],
             10: [3, 2, 1.5, 1, 1, 1.2, 1, 0.8, 0.5, 0.3, 0.2, 0],
             11: [0, 0, 0.2, 0.5, 1, 1, 1, 1, 1, 1, 1, 0]}.items():
    TABLES2[k] = np.array(t, dtype=np.float32)


def curve(tables, k, t):
    s = tables[k]
    t = np.asarray(t, dtype=np.float32)
    x = t * f(11)
    i = np.clip(np.trunc(x), 0, 10).astype(np.int64)
    w = (f(1) - np.cos((x - i.astype(np.float32)) * PI)) * f(0.5)
    res = (f(1) - w) * s[i] + w * s[i + 1]
    res = np.where(t >= 1, s[11], res)
    return np.where(t > 0, res, s[0]).astype(np.float32)


def cosw(a):
    return (f(1) - np.cos(PI * a)) * f(0.5)


def smooth(values):
    n = len(values)
    v = lambda k: f(0) if k < 0 else (values[n - 1] if k >= n else values[k])
    sm = np.zeros(n, dtype=np.float32)
    for i in range(n):
        a = f(0.05 * float(v(i - 4)))
        for w, k in ((0.09, i - 3), (0.12, i - 2), (0.15, i - 1), (0.16, i), (0.15, i + 1), (0.12, i + 2),
                     (0.09, i + 3), (0.05, i + 4)):
            a = f(float(a) + w * float(v(k)))
        sm[i] = a
    return (values + f(1) * (sm - values)).astype(np.float32)


def image_profile(path):
    img = np.asarray(Image.open(path).convert("RGB"), dtype=np.float32)[:, :, 0] / f(255)
    h, w = img.shape
    prof = np.zeros(w, dtype=np.float32)
    for x in range(w):
        rows = np.nonzero(img[:, x] > 0.5)[0]
        if len(rows):
            prof[x] = f(1) - f(rows[0] + 1) / f(h)
    return smooth(prof)


def shape_height(w, smp):
    V = (((w[0] * smp["detail"] + (w[0] * smp["sn"][0] + w[1] * smp["sn"][1] + w[2] * smp["sn"][2]
                                   + w[3] * smp["sn"][3])) - f(0.3)) / f(0.7) * smp["relief"] + smp["base"])
    r = cosw(smp["river"])
    return V * (f(1) - r) + r * smp["bed"]


def step_modify(prof, blend, w, smp):
    n = len(prof)
    li = f(n - 1)
    c = cosw(f(blend))
    H = (f(1) - c) * smp["height"] + c * shape_height(w, smp)
    rng = smp["worldHeight"] - smp["water"]
    e = (H - smp["water"]) / rng
    t = np.where(e > 1, li, np.minimum(e * li, li))
    t = np.maximum(t, f(0))
    i = np.trunc(t).astype(np.int64)
    fr = t - i.astype(np.float32)
    i = np.minimum(i, n - 2)
    s = cosw(fr)
    val = (f(1) - s) * prof[i] + s * prof[i + 1]
    return np.where(e < 0, H, smp["water"] + rng * val).astype(np.float32)


DEFAULT_W = [f(0.05), f(0.15), f(0.35), f(0.5)]


def columns(version, xs, zs, world, profiles):
    water, wh, meter, half = world
    v3 = version == 3
    tab = TABLES2 if v3 else v1.TABLES1
    inv = f(1) / f(1024) if half < 1024 else f(1) / f(half)
    x, z = xs, zs
    r = osum(5, x / f(64), f(24), z / f(64), 2)
    m = f(20) * clamp01(osum(4, x / f(32), f(9), z / f(32), 2))
    depth = np.where(r >= f(0.28), np.trunc(m), np.where(r >= f(0.23), np.trunc((r - f(0.23)) * f(20) * m), 0))
    c = f(0.3) * clamp01(osum(3, x / f(32), f(5), z / f(32), 2))
    climate = f(1) - clamp01((c + z * inv - f(0.15)) * f(0.5) + f(0.5))
    w = osum(3, x / f(128), f(12), z / f(128), 2)
    moisture = np.where(w < 0, f(0), np.where(w > 1, f(1), np.minimum(f(1.5) * w, f(1)))).astype(np.float32)
    mbits = np.trunc(f(63) * moisture)
    ct = climate * f(1.1) - f(0.05)

    A = clamp01(osum(8, x / f(128), f(5), z / f(128), 0.5))
    B = clamp01(osum(5, x / f(32), f(6), z / f(32), 0.5))
    xw = x + f(768) * np.cos(PI * (A - f(0.5)))
    zw = z + f(32) * np.cos(PI * (B - f(0.5)))
    E = clamp01(f(2) * clamp01(osum(5, xw / f(256), f(20), zw / f(256), 0.5)) - f(0.8))
    sc = f(256)
    D = clamp01(osum(4, xw / sc, f(3), zw / sc, 0.5))
    Fs = osum(4, xw / sc, f(1), zw / sc, 0.5)
    F = clamp01(f(2) * Fs) if v3 else clamp01(Fs)
    soil = f(1) - clamp01(osum(4, f(2) * xw / sc, f(8), f(2) * zw / sc, 0.5))
    N = {k: value2(xw / f(k), zw / f(k)) for k in (2, 4, 8, 16, 32, 64, 128, 256, 512)}
    K = clamp01(osum(4, xw / f(64), f(2), zw / f(64), 0.5))
    t = curve(tab, 1, ct)
    q = (f(1) - np.cos(PI * t * K)) * f(0.5)
    rr = f(1) - q
    base = f(2) * D * water
    relief = F * np.minimum(wh - water, wh - base)
    wt = rr * f(0.05) + q * f(0.15)
    shape = (N[512] * (rr * f(0.5) + q * f(0)) + N[256] * (rr * f(0.35) + q * f(0.5))
             + N[128] * (rr * f(0.15) + q * f(0.35)) + N[64] * wt)
    detail = (N[32] - f(0.5)) * f(0.5) + (N[16] - f(0.5)) * f(0.25) + (N[8] - f(0.5)) * f(0.125)
    if v3:
        detail = detail + (N[4] - f(0.5)) * f(0.0625) + (N[2] - f(0.5)) * f(0.03125)
    s = shape + wt * detail
    h0 = base + relief * (s - f(0.3)) / f(0.7)
    R = clamp01(osum(7, xw / f(256), f(20), zw / f(256), 0.5))
    land = np.full_like(x, f(-7))
    if v3:
        V = osum(6, xw / f(16), f(9), zw / f(16), 0.5)
        d = f(0.036) + f(0.06) * clamp01(V)
        lo, hi = f(0.5) - d, f(0.5) + d
        a = np.where(R < f(0.5), (R - lo) / d, f(1) - (R - f(0.5)) / d)
        fr = np.where((R >= lo) & (R <= hi), ((f(6) - f(4) * a) * a - f(1)) * a * a, f(0)).astype(np.float32)
        P = f(16) * clamp01(osum(4, xw / f(16), f(7), zw / f(16), 0.5))
        bed = water - f(4) - f(8) * soil - P - f(4) * shape
        bb = cosw(fr)
        h1 = np.where(fr != 0, (f(1) - bb) * h0 + bb * bed, h0).astype(np.float32)
        river = fr != 0
        smp = dict(height=h1, detail=detail, sn=(N[64], N[128], N[256], N[512]), relief=relief, base=base,
                   river=fr, bed=bed, water=water, worldHeight=wh)
        med, vulkan, canyon = profiles
        vmed = step_modify(med, 0, DEFAULT_W, smp)
        vvul = step_modify(vulkan, 0, DEFAULT_W, smp)
        vcan = step_modify(canyon, 1, [f(0.4375), f(0.625), f(0.125), f(0.625)], smp)
        vq = shape_height([f(0), f(0), f(0.125), f(0.625)], smp)
        vL = (f(1) * vcan + f(1) * vq) / f(2)
        g = cosw(soil)
        p = np.minimum(climate * f(11), f(11))
        i = np.trunc(p).astype(np.int64)
        af = p - i.astype(np.float32)
        i = np.minimum(i, 10)
        sa = cosw(af)

        def first_b(k):
            return np.select([k == 5, (k == 7) | (k == 8), k >= 9], [vmed, vvul, vL], h1)

        def land_side(k):
            return np.where(k >= 9, vL, h1)

        def manager(side_a, side_b):
            v = [(f(1) - g) * side_a(k) + g * side_b(k) for k in (i, i + 1)]
            return (f(1) - sa) * v[0] + sa * v[1]

        r1 = manager(lambda k: h1, first_b)
        r2 = manager(land_side, land_side)
        e = cosw(E)
        height = (f(1) - e) * r1 + e * r2
        land = E
    else:
        land = np.where(h0 > water, E, land)
        b = np.where((R >= f(0.475)) & (R < f(0.5)), (f(1) - np.cos(PI * (R - f(0.475)) / f(0.025))) * f(0.5),
                     np.where((R >= f(0.5)) & (R <= f(0.525)),
                              (f(1) - np.cos(PI * (f(1) - (R - f(0.5)) / f(0.025)))) * f(0.5), f(0)))
        b = b.astype(np.float32)
        river = b != 0
        height = (f(1) - b) * h0 + b * (water - f(8) - f(8) * soil)
    L = water + f(4)
    up = height >= L
    G = np.where(up, clamp01((height - L) * f(0.5)), clamp01((L - height) * f(0.5)))
    S = np.where(up, L + curve(tab, 2, ct) * (height - L), L - (f(1) - curve(tab, 4, ct)) * (L - height))
    bs = cosw(G)
    height = ((f(1) - bs) * height + bs * S).astype(np.float32)
    vs = curve(tab, 9, ct) * meter
    n = osum(2, x / f(8), f(23), z / f(8), 0.5)
    dip = np.where((n >= f(0.4)) & (n < f(0.5)), f(4) * (n - f(0.4)) / f(0.1),
                   np.where((n >= f(0.5)) & (n <= f(0.6)), f(4) * (f(1) - (n - f(0.5)) / f(0.1)), f(0)))
    vd = vs - dip
    vd = np.where(vd > 2, np.maximum(vd, f(6)), vd)
    spacing = np.where(vs > 2, vd, vs).astype(np.float32)
    return dict(height=height, climate=climate, moisture=moisture, depth=depth.astype(np.int64),
                mbits=mbits.astype(np.int64), land=land.astype(np.float32), spacing=spacing, river=river,
                soil=soil, t0=curve(TABLES2, 0, ct), t3=curve(TABLES2, 3, ct), t10=curve(TABLES2, 10, ct))


def types(version, col, x, z, ys, world):
    out, stone, y, xs, zs, hh = v1.solid_types(col, x, z, ys, world)
    k = col["t10"]
    M = clamp01((clamp01(osum(4, xs / f(16), y / f(16) + f(10), zs / f(16), 2)) - f(0.1)) * f(1.5))
    O = clamp01(osum(5, xs / f(4) + f(1024), y / f(4) + f(1024), zs / f(4) + f(1024), 2))
    first = stone & (O > f(0.75) - (f(1) - k) * f(0.1))
    for lo, hi, t in ((0.9, 1.2, 22), (0.8, 0.9, 146), (0.7, 0.8, 23), (0.6, 0.7, 22), (0.5, 0.6, 22),
                      (0.2, 0.3, 30), (0.3, 0.4, 22), (0.1, 0.2, 24), (0.4, 0.5, 25), (1.2, 1.5, 22)):
        out[first & (hh >= f(lo)) & (hh <= f(hi))] = t
    J = clamp01(osum(5, xs / f(8), y / f(8) + f(4), zs / f(8), 2))
    if version == 3:
        second = stone & (J > f(0.5) + (f(1) - k) * f(0.2))
    else:
        second = stone & (J > f(0.6) - (f(1) - k) * f(0.1))
    h2 = (O - f(0.5)) + hh
    out[second & (h2 >= f(0.6)) & (h2 <= f(0.8)) & (J > f(0.75))] = 22
    rows = np.select([M < f(0.35), M < f(0.5), M < f(0.65), M < f(0.75), M < f(0.8), M < f(1)],
                     [22, 21, 14, 33, 145, 25], -1)
    pick = second & (rows >= 0)
    out[pick] = rows[pick]
    return out


def main():
    lines = open(sys.argv[1]).read().split("\n")
    head = lines[0].split()
    version = int(head[0])
    v1.SEED = int(head[1])
    world = (f(head[2]), f(head[3]), f(head[4]), f(head[5]))
    game = head[6]
    meter = world[2]
    i = 1
    ours = []
    while lines[i].startswith("P"):
        ours.append(np.array([float(v) for v in lines[i].split()[1:]], dtype=np.float32))
        i += 1
    names = ["med", "vulkan", "canyon"] if version == 3 else ["med", "vulkan", "desert", "canyon"]
    profile_error = 0.0
    for name, prof in zip(names, ours):
        mine = image_profile(os.path.join(game, "generator", name + ".jpg"))
        if len(mine) != len(prof):
            profile_error = 1.0
        else:
            profile_error = max(profile_error, float(np.max(np.abs(mine - prof))))
    used = ours if version == 3 else [ours[0], ours[1], ours[3]]
    rows = []
    while i + 1 < len(lines) and lines[i].startswith("C"):
        rows.append((lines[i].split(), [int(v) for v in lines[i + 1].split()[1:]]))
        i += 2
    vx = np.array([int(r[0][1]) for r in rows])
    vz = np.array([int(r[0][2]) for r in rows])
    xs, zs = vx.astype(np.float32) / meter, vz.astype(np.float32) / meter
    if version == 2:
        # Version 2 reads no step modifier: its profiles do not reach the heights.
        used = None
    col = columns(version, xs, zs, world, used)
    got = np.array([[float(v) for v in r[0][3:]] for r in rows])
    stats = dict(columns=len(rows), profiles=len(ours), profile_error=profile_error)
    stats["height_error"] = float(np.max(np.abs(col["height"] - got[:, 0])))
    stats["climate_error"] = float(np.max(np.abs(col["climate"] - got[:, 1])))
    stats["land_error"] = float(np.max(np.abs(col["land"] - got[:, 5])))
    stats["spacing_error"] = float(np.max(np.abs(col["spacing"] - got[:, 6])))
    stats["bits_mismatches"] = int(np.count_nonzero((col["depth"] != got[:, 3]) | (col["mbits"] != got[:, 4])))
    stats["river_columns"] = int(np.count_nonzero(col["river"]))
    voxels = mismatches = 0
    for j, (c, ours_t) in enumerate(rows):
        if not ours_t:
            continue
        one = {k: (v[j] if isinstance(v, np.ndarray) and v.shape else v) for k, v in col.items()}
        ys = np.arange(len(ours_t), dtype=np.float32) / meter
        ref = types(version, one, xs[j], zs[j], ys, world)
        voxels += len(ours_t)
        mismatches += int(np.count_nonzero(ref != np.array(ours_t)))
    stats["voxels"] = voxels
    stats["type_mismatches"] = mismatches
    for k, v in stats.items():
        print(k, v)


if __name__ == "__main__":
    main()
