#!/usr/bin/python3
"""An independent single-precision reference of terrain generator version 1.

    terrain_v1.py OURS

OURS: a text file. Its first line is "seed waterPosition worldHeight meter
halfWidth" (halfWidth: half the world's x extent in metres). Then per
column a line "C x z height climate moisture soilDepth moistureBits" (x, z
in voxels) followed by one line "T t0 t1 ..." with the block types of the
voxels y = 0, 1, 2, ... (voxels) of that column up to its top plus 12,
without the snow cover.

Recomputes everything with numpy float32 (every operation rounded to
single precision, in the order the formulas are written), and prints one
"name value" per line:
  columns            columns read
  height_error       largest |height difference| (metres)
  climate_error      largest |climate difference|
  bits_mismatches    columns whose soil depth or moisture bits differ
  voxels             voxels compared
  type_mismatches    voxels whose type differs
"""
import sys

import numpy as np

f = np.float32
PI = f(3.1415927)
SEED = 0


def lattice(n):
    n = n.astype(np.uint32)
    with np.errstate(over="ignore"):
        m = n << np.uint32(13)
        m = m * n
        n = n * m
        h = n * (n * n * np.uint32(15731) + np.uint32(789221)) + np.uint32(1376312589)
    h = h & np.uint32(0x7FFFFFFF)
    return (h.astype(np.float64) * (1.0 / 2147483648.0)).astype(np.float32)


def noise3(x, y, z):
    with np.errstate(over="ignore"):
        n = (y.astype(np.int64).astype(np.uint32) * np.uint32(34522) + x.astype(np.int64).astype(np.uint32)
             + z.astype(np.int64).astype(np.uint32) * np.uint32(5683732) + np.uint32(SEED & 0xFFFFFFFF))
    return lattice(n)


def noise2(x, y):
    with np.errstate(over="ignore"):
        n = (y.astype(np.int64).astype(np.uint32) * np.uint32(34522) + x.astype(np.int64).astype(np.uint32)
             + np.uint32(SEED & 0xFFFFFFFF))
    return lattice(n)


def lerp(a, b, t):
    return a * (f(1) - t) + b * t


def value3(px, py, pz):
    px, py, pz = (np.asarray(v, dtype=np.float32) for v in (px, py, pz))
    x0, y0, z0 = np.floor(px), np.floor(py), np.floor(pz)
    fx, fy, fz = px - x0, py - y0, pz - z0
    xi, yi, zi = x0.astype(np.int64), y0.astype(np.int64), z0.astype(np.int64)
    c = [noise3(xi + dx, yi + dy, zi + dz) for dx in (0, 1) for dy in (0, 1) for dz in (0, 1)]
    z00, z01, z10, z11 = lerp(c[0], c[1], fz), lerp(c[2], c[3], fz), lerp(c[4], c[5], fz), lerp(c[6], c[7], fz)
    line0 = lerp(z00, z10, fx)
    line1 = lerp(z01, z11, fx)
    return lerp(line0, line1, fy)


def value2(px, py):
    px, py = np.asarray(px, dtype=np.float32), np.asarray(py, dtype=np.float32)
    x0, y0 = np.floor(px), np.floor(py)
    fx, fy = px - x0, py - y0
    xi, yi = x0.astype(np.int64), y0.astype(np.int64)
    a, b = noise2(xi, yi), noise2(xi + 1, yi)
    c, d = noise2(xi, yi + 1), noise2(xi + 1, yi + 1)
    return lerp(lerp(a, b, fx), lerp(c, d, fx), fy)


def osum(octaves, px, py, pz, step):
    step = f(step)
    q = [np.asarray(v, dtype=np.float32) for v in (px, py, pz)]
    total = np.zeros_like(q[0] + q[1] + q[2])
    a = f(0.5)
    for _ in range(octaves):
        total = total + a * value3(*q)
        q = [v * step for v in q]
        a = a * f(0.5)
    return total


def clamp01(v):
    return np.minimum(np.maximum(v, f(0)), f(1))


TABLES1 = [
    [1, 0.25, 0.5, 0.5, 0.7, 1, 1, 0.5, 0.8, 1, 0, 0],
    [0.9, 0, 0.3, 0.9, 0.7, 1, 0.6, 0.3, 0.8, 0.5, 0.6, 0.6],
    [1, 1, 1, 0.7, 0.3, 1, 0.6, 0.5, 1, 0.8, 0.5, 0.6],
    [1, 1, 1, 1, 0.6, 1, 0.8, 0.6, 1, 0.7, 0.2, 0.2],
    [0, 1, 0.7, 0.7, 0.8, 1, 0.8, 0.6, 1, 0.7, 0, 0],
    [0, 0, 0, 0, 0, 1, 0.8, 1, 1.5, 2, 100, 100],
    [0, 0, 0.3, 0.5, 1, 0.5, 0, 0, 0, 0, 0, 0],
    [0, 0, 0, 0.2, 0.6, 1, 1, 1, 1, 1, 1, 1],
    [2, 2, 1, 0.7, 0.5, 0, 0, 0, 0, 0, 0, 0],
    [0, 1, 0.4, 0.2, 0, 0, 0, 0, 0, 0, 0, 0],
    [3, 2, 1.5, 1, 1, 1.2, 1, 0.8, 0.5, 0.7, 0.5, 0],
]
TABLES1 = [np.array(t, dtype=np.float32) for t in TABLES1]


def curve(k, t):
    s = TABLES1[k]
    n = len(s)
    t = f(t)
    if n == 1 or not t > 0:
        return s[0]
    if t >= 1:
        return s[n - 1]
    x = t * f(n - 1)
    i = min(int(x), n - 2)
    w = (f(1) - np.cos((x - f(i)) * PI)) * f(0.5)
    return (f(1) - w) * s[i] + w * s[i + 1]


def column(x, z, world):
    water, height_w, meter, half = world
    inv = f(1) / f(1024) if half < 1024 else f(1) / f(half)
    r = osum(5, x / f(64), f(24), z / f(64), 2)
    m = f(20) * clamp01(osum(4, x / f(32), f(9), z / f(32), 2))
    depth = int(m) if r >= f(0.28) else (int((r - f(0.23)) * f(20) * m) if r >= f(0.23) else 0)
    c = f(0.3) * clamp01(osum(3, x / f(32), f(5), z / f(32), 2))
    u = (c + z * inv - f(0.15)) * f(0.5) + f(0.5)
    climate = f(1) - clamp01(u)
    w = osum(3, x / f(128), f(12), z / f(128), 2)
    if w < 0:
        moisture, mbits = f(0), 0
    elif w > 1:
        moisture, mbits = f(1), 63
    else:
        w1 = f(1.5) * w
        moisture = min(w1, f(1))
        mbits = 63 if w1 > 1 else int(f(63) * w1)
    A = clamp01(osum(4, x / f(128), f(5), z / f(128), 0.5))
    B = clamp01(osum(4, x / f(32), f(6), z / f(32), 0.5))
    xw = x + f(768) * np.cos(PI * (A - f(0.5)))
    zw = z + f(32) * np.cos(PI * (B - f(0.5)))
    sc = f(256)
    D = clamp01(osum(4, xw / sc, f(3), zw / sc, 0.5))
    F = clamp01(osum(4, xw / sc, f(1), zw / sc, 0.5))
    soil = f(1) - clamp01(osum(4, f(2) * xw / sc, f(8), f(2) * zw / sc, 0.5))
    N = {k: value2(xw / f(k), zw / f(k)) for k in (8, 16, 32, 64, 128, 256, 512)}
    K = clamp01(osum(4, xw / f(64), f(2), zw / f(64), 0.5))
    t = curve(1, climate * f(1.1) - f(0.05))
    cc = np.cos(PI * t * K)
    q = (f(1) - cc) * f(0.5)
    rr = f(1) - q
    base = f(2) * D * water
    relief = F * min(height_w - water, height_w - base)
    s = ((rr * f(0.05) + q * f(0.15)) * ((N[32] - f(0.5)) * f(0.5) + (N[16] - f(0.5)) * f(0.25)
                                          + (N[8] - f(0.5)) * f(0.125))
         + N[64] * (rr * f(0.05) + q * f(0.15)) + N[128] * (rr * f(0.15) + q * f(0.35))
         + N[256] * (rr * f(0.35) + q * f(0.5)) + N[512] * (rr * f(0.5) + q * f(0)))
    h = base + relief * (s - f(0.3)) / f(0.7)
    L = water + f(4)
    if L > h:
        g = clamp01((L - h) * f(0.5))
        X = curve(4, climate * f(1.1) - f(0.05))
        S = L - (f(1) - X) * (L - h)
    else:
        g = clamp01((h - L) * f(0.5))
        X = curve(2, climate * f(1.1) - f(0.05))
        S = L + X * (h - L)
    b = (f(1) - np.cos(g * PI)) * f(0.5)
    height = (f(1) - b) * h + b * S
    ui = climate * f(1.1) - f(0.05)
    return dict(height=f(height), climate=climate, moisture=moisture, depth=depth, mbits=mbits, xw=xw, zw=zw,
                soil=soil, t0=curve(0, ui), t3=curve(3, ui), t10=curve(10, ui))


def solid_types(col, x, z, ys, world):
    """Steps 1 to 6 of the voxel rule: (types, stone mask, y, xs, zs, h)."""
    water = world[0]
    y = np.asarray(ys, dtype=np.float32)
    height, sf = col["height"], col["soil"]
    top = height + f(1)
    out = np.zeros(len(y), dtype=np.int64)
    l = -((f(1) - sf) * f(0.2) + sf * f(0.015))
    dT = l * (y - height) + f(1)
    xs, zs = np.full_like(y, x), np.full_like(y, z)
    o = -clamp01(osum(3, xs / f(64), y / f(32), zs / f(64), 2))
    dT = dT + o
    n = osum(4, xs / f(64), y / f(16), zs / f(64), 2)
    e = np.where(n < 0, f(-0.3), np.where(n > 1, f(0.8), f(1.1) * n - f(0.3)))
    fh = np.where(y >= height, f(1), np.maximum(f(0), f(1) - (height - y) * f(0.01)))
    b = e * col["t0"] * f(2.6) * fh
    u = np.clip(dT, f(-1), f(2)) - b
    T = col["t3"]
    G = (f(1) - T) * f(0.01) + f(0.96)
    I = (f(1) - T) * f(0.0005) + f(1)
    span = height - f(5)
    with np.errstate(divide="ignore", invalid="ignore"):
        H = (y - f(5)) / span if span != 0 else np.ones_like(y)
    topv = I + min((water + f(10) - height) * f(0.01), f(0.1)) if height < water + f(10) else I
    yf = y / f(5)
    E = np.where(y > f(5), G * (f(1) - H) + topv * H, (f(1) - yf) * f(1.05) + G * yf)
    Lc = clamp01(osum(4, xs / f(64), y / f(32), zs / f(64), 2))
    P = clamp01(osum(4, f(3) * Lc + xs / f(64), y / f(32), zs / f(64), 2))
    R = clamp01(osum(4, xs / f(4), y / f(4), zs / f(4), 2)) / f(32)
    S = (np.cos(f(2) * PI * (R + P - f(0.5))) + f(1)) * f(0.5)
    Z = clamp01(osum(4, xs / f(64) + f(2) * Lc, y / f(32) + f(64), zs / f(64), 2))
    Z2 = clamp01(osum(4, xs / f(4), y / f(4) + f(8), zs / f(4), 2))
    S2 = S * (np.cos(f(2) * PI * (Z2 / f(32) + Z - f(0.5))) + f(1)) * f(0.5)
    solid = u >= f(1)
    cave = (E <= S) & (S2 > E)
    out[solid & ~cave] = 2
    out[y >= top] = 0
    out[(y <= f(1)) & (y < top)] = 52
    stone = out == 2
    return out, stone, y, xs, zs, y / water


def types(col, x, z, ys, world):
    out, stone, y, xs, zs, hh = solid_types(col, x, z, ys, world)
    k = col["t10"]
    O = clamp01(osum(5, xs / f(4) + f(1024), y / f(4) + f(1024), zs / f(4) + f(1024), 2))
    first = stone & (O > f(0.75) - (f(1) - k) * f(0.1))
    for lo, hi, t in ((0.8, 1.2, 22), (0.7, 0.8, 23), (0.6, 0.7, 22), (0.5, 0.6, 22), (0.2, 0.3, 30),
                      (0.3, 0.4, 22), (0.1, 0.2, 24), (0.4, 0.5, 25), (1.2, 1.5, 22)):
        out[first & (hh >= f(lo)) & (hh <= f(hi))] = t
    J = clamp01(osum(5, xs / f(8), y / f(8), zs / f(8), 2))
    second = stone & (J > f(0.6) - (f(1) - k) * f(0.1))
    h2 = hh + O - f(0.5)
    out[second & (h2 >= f(0.6)) & (h2 <= f(0.8)) & (J > f(0.75))] = 22
    out[second & (h2 >= f(1.2))] = 33
    out[second & (h2 >= f(1.0)) & (h2 <= f(1.2))] = 14
    out[second & (h2 >= f(0.8)) & (h2 <= f(1.0))] = 21
    out[second & (h2 >= f(0.2)) & (h2 <= f(0.4)) & (J > f(0.65))] = 25
    return out


def main():
    global SEED
    lines = open(sys.argv[1]).read().split("\n")
    head = lines[0].split()
    SEED = int(head[0])
    world = (f(head[1]), f(head[2]), f(head[3]), f(head[4]))
    meter = world[2]
    stats = dict(columns=0, height_error=0.0, climate_error=0.0, bits_mismatches=0, voxels=0, type_mismatches=0)
    i = 1
    while i + 1 < len(lines) and lines[i].startswith("C"):
        c = lines[i].split()
        ours_t = [int(v) for v in lines[i + 1].split()[1:]]
        i += 2
        vx, vz = int(c[1]), int(c[2])
        x, z = f(vx) / meter, f(vz) / meter
        col = column(x, z, world)
        stats["columns"] += 1
        stats["height_error"] = max(stats["height_error"], abs(float(col["height"]) - float(c[3])))
        stats["climate_error"] = max(stats["climate_error"], abs(float(col["climate"]) - float(c[4])))
        if col["depth"] != int(c[6]) or col["mbits"] != int(c[7]):
            stats["bits_mismatches"] += 1
        ys = np.arange(len(ours_t), dtype=np.float32) / meter
        ref = types(col, x, z, ys, world)
        stats["voxels"] += len(ours_t)
        stats["type_mismatches"] += int(np.count_nonzero(ref != np.array(ours_t)))
    for k, v in stats.items():
        print(k, v)


if __name__ == "__main__":
    main()
