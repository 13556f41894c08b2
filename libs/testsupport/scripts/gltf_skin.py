#!/usr/bin/env python3
"""Poses the first skinned mesh of a glTF 2.0 file at its keyframe times.

    gltf_skin.py <file.gltf> <output.txt>

Reads the mesh's POSITION, JOINTS_0 and WEIGHTS_0, the skin's joints and
inverse bind matrices and the animation channels that move the joints,
then for every keyframe time of every sampler (sorted, without repeats)
computes the skin matrix of each joint
    inverse(global(mesh node)) * global(joint) * inverseBind(joint)
and the vertex positions by the glTF skinning rule
    sum over the four influences of weight * skinMatrix(joint) * position.
Animated values are interpolated as the file says (LINEAR: translation and
scale lerp, rotation slerp; STEP: the earlier key).

Output, plain text, numbers with repr precision:
    vertices N
    x y z j0 j1 j2 j3 w0 w1 w2 w3        (N lines)
    joints J
    times T
    time t                               (T blocks of:)
    m00 m01 ... m33                      (J lines, row-major, column vectors:
                                          the translation is m03 m13 m23)
    x y z                                (N lines: the skinned positions)
Exit code 0 on success, 2 on a file without a skinned mesh.
"""
import base64
import json
import os
import struct
import sys

import numpy as np

COMPONENTS = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}
FORMATS = {5120: "b", 5121: "B", 5122: "h", 5123: "H", 5125: "I", 5126: "f"}


def load_buffers(doc, folder):
    out = []
    for buf in doc["buffers"]:
        uri = buf["uri"]
        if uri.startswith("data:"):
            out.append(base64.b64decode(uri.split(",", 1)[1]))
        else:
            with open(os.path.join(folder, uri), "rb") as f:
                out.append(f.read())
    return out


def read_accessor(doc, buffers, index):
    acc = doc["accessors"][index]
    view = doc["bufferViews"][acc["bufferView"]]
    data = buffers[view["buffer"]]
    fmt = FORMATS[acc["componentType"]]
    n = COMPONENTS[acc["type"]]
    size = struct.calcsize("<" + fmt)
    stride = view.get("byteStride", size * n)
    start = view.get("byteOffset", 0) + acc.get("byteOffset", 0)
    rows = []
    for i in range(acc["count"]):
        rows.append(struct.unpack_from("<" + fmt * n, data, start + i * stride))
    arr = np.array(rows, dtype=np.float64)
    if acc.get("normalized") and fmt != "f":
        arr = arr / float((1 << (8 * size - (1 if fmt.islower() else 0))) - 1)
    return arr


def quat_matrix(q):
    x, y, z, w = q
    return np.array([
        [1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
        [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
        [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)],
    ])


def slerp(a, b, t):
    a = np.asarray(a, dtype=np.float64)
    b = np.asarray(b, dtype=np.float64)
    d = float(np.dot(a, b))
    if d < 0.0:
        b, d = -b, -d
    if d > 0.9995:
        r = a + t * (b - a)
    else:
        th = np.arccos(d)
        r = (np.sin((1 - t) * th) * a + np.sin(t * th) * b) / np.sin(th)
    return r / np.linalg.norm(r)


def sample(times, values, path, mode, t):
    if t <= times[0]:
        return values[0]
    if t >= times[-1]:
        return values[-1]
    k = int(np.searchsorted(times, t, side="right")) - 1
    if mode == "STEP":
        return values[k]
    f = (t - times[k]) / (times[k + 1] - times[k])
    if path == "rotation":
        return slerp(values[k], values[k + 1], f)
    return values[k] + f * (values[k + 1] - values[k])


def local_matrix(node, overrides):
    if "matrix" in node and not overrides:
        return np.array(node["matrix"], dtype=np.float64).reshape(4, 4).T
    t = overrides.get("translation", node.get("translation", [0, 0, 0]))
    r = overrides.get("rotation", node.get("rotation", [0, 0, 0, 1]))
    s = overrides.get("scale", node.get("scale", [1, 1, 1]))
    m = np.identity(4)
    m[:3, :3] = quat_matrix(r) @ np.diag(s)
    m[:3, 3] = t
    return m


def main():
    path, output = sys.argv[1], sys.argv[2]
    with open(path, "r", encoding="utf-8") as f:
        doc = json.load(f)
    buffers = load_buffers(doc, os.path.dirname(os.path.abspath(path)))
    nodes = doc["nodes"]
    parent = {}
    for i, node in enumerate(nodes):
        for c in node.get("children", []):
            parent[c] = i
    mesh_node = next((i for i, n in enumerate(nodes) if "skin" in n and "mesh" in n), None)
    if mesh_node is None:
        return 2
    skin = doc["skins"][nodes[mesh_node]["skin"]]
    prim = doc["meshes"][nodes[mesh_node]["mesh"]]["primitives"][0]
    positions = read_accessor(doc, buffers, prim["attributes"]["POSITION"])
    joints = read_accessor(doc, buffers, prim["attributes"]["JOINTS_0"]).astype(int)
    weights = read_accessor(doc, buffers, prim["attributes"]["WEIGHTS_0"])
    inverse_bind = [m.reshape(4, 4).T for m in read_accessor(doc, buffers, skin["inverseBindMatrices"])]

    channels = []
    times = set()
    for anim in doc.get("animations", []):
        for ch in anim["channels"]:
            smp = anim["samplers"][ch["sampler"]]
            ts = read_accessor(doc, buffers, smp["input"])[:, 0]
            vs = read_accessor(doc, buffers, smp["output"])
            channels.append((ch["target"]["node"], ch["target"]["path"], smp.get("interpolation", "LINEAR"), ts, vs))
            times.update(float(x) for x in ts)

    def global_matrix(i, overrides):
        m = local_matrix(nodes[i], overrides.get(i, {}))
        while i in parent:
            i = parent[i]
            m = local_matrix(nodes[i], overrides.get(i, {})) @ m
        return m

    lines = ["vertices %d" % len(positions)]
    for p, j, w in zip(positions, joints, weights):
        lines.append(" ".join(repr(float(v)) for v in list(p) + list(j) + list(w)))
    lines.append("joints %d" % len(skin["joints"]))
    lines.append("times %d" % len(times))
    for t in sorted(times):
        overrides = {}
        for node, prop, mode, ts, vs in channels:
            overrides.setdefault(node, {})[prop] = sample(ts, vs, prop, mode, t)
        to_mesh = np.linalg.inv(global_matrix(mesh_node, overrides))
        skin_matrices = [to_mesh @ global_matrix(j, overrides) @ ib for j, ib in zip(skin["joints"], inverse_bind)]
        lines.append("time %r" % t)
        for m in skin_matrices:
            lines.append(" ".join(repr(float(v)) for v in m.reshape(16)))
        for p, j, w in zip(positions, joints, weights):
            v = np.append(p, 1.0)
            r = sum(w[k] * (skin_matrices[j[k]] @ v) for k in range(4))
            lines.append(" ".join(repr(float(x)) for x in r[:3]))
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
