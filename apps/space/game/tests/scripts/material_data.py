#!/usr/bin/python3
"""Reads the block textures of the game folder with tools nobody here wrote:
descriptions with Python's XML library, pixels with ImageMagick and numpy.

usage:
  material_data.py describe DESCRIPTION.xml
      one line per region: name minx miny maxx maxy r g b a
  material_data.py layer IMAGE DESCRIPTION.xml SCALE BORDER SEAM WRAP
      every region's tile (its bounds times SCALE) lies inside the image with
      BORDER pixels around it; its opposite edges differ by at most SEAM in
      every channel; each border pixel differs from the tile's pixel on the
      opposite side by at most WRAP
  material_data.py tile SEAM IMAGE...
      each image is one tile whose opposite edges differ by at most SEAM

Prints "ok" and ends with 0, or prints each fault and ends with 1.
"""
import subprocess
import sys
import xml.etree.ElementTree as ET

import numpy as np


def regions(path):
    root = ET.parse(path).getroot()
    group = root.find("layer").find("group")
    for child in group:
        if child.tag not in ("bitmapobject", "rectangle"):
            continue
        colour = [float(v) for v in child.get("basecolor", "0,0,0,0").split(",")]
        yield (child.get("OstrelMaterial_Material", ""),
               [float(child.get(k)) for k in ("bounds_minx", "bounds_miny", "bounds_maxx", "bounds_maxy")],
               colour)


def pixels(path):
    size = subprocess.run(["identify", "-format", "%w %h", path + "[0]"], check=True,
                          capture_output=True, text=True).stdout.split()
    w, h = int(size[0]), int(size[1])
    raw = subprocess.run(["convert", path + "[0]", "-depth", "8", "rgba:-"], check=True,
                         capture_output=True).stdout
    return np.frombuffer(raw, dtype=np.uint8).reshape(h, w, 4).astype(np.int32)


def seam_faults(name, tile, seam):
    faults = []
    for what, a, b in (("left and right", tile[:, 0], tile[:, -1]), ("top and bottom", tile[0], tile[-1])):
        worst = int(np.abs(a - b).max())
        if worst > seam:
            faults.append("%s: %s edges differ by %d" % (name, what, worst))
    return faults


def layer(image, description, scale, border, seam, wrap):
    px = pixels(image)
    h, w = px.shape[:2]
    faults = []
    for name, bounds, _ in regions(description):
        x0, y0, x1, y1 = (int(round(v * scale)) for v in bounds)
        if not (border <= x0 < x1 <= w - border and border <= y0 < y1 <= h - border):
            faults.append("%s: tile %r with its border leaves the %d x %d image" % (name, (x0, y0, x1, y1), w, h))
            continue
        tile = px[y0:y1, x0:x1]
        faults += seam_faults(name, tile, seam)
        # The cell with its border is the tile repeated around its middle.
        cell = px[y0 - border:y1 + border, x0 - border:x1 + border]
        ty, tx = y1 - y0, x1 - x0
        rows = (np.arange(-border, ty + border) % ty)
        cols = (np.arange(-border, tx + border) % tx)
        wrapped = tile[rows][:, cols]
        worst = int(np.abs(cell - wrapped).max())
        if worst > wrap:
            faults.append("%s: the border differs from the opposite edge by %d" % (name, worst))
    return faults


def main():
    command = sys.argv[1] if len(sys.argv) > 1 else ""
    if command == "describe" and len(sys.argv) == 3:
        for name, bounds, colour in regions(sys.argv[2]):
            print(name, *("%g" % v for v in bounds), *("%g" % v for v in colour))
        return 0
    if command == "layer" and len(sys.argv) == 8:
        faults = layer(sys.argv[2], sys.argv[3], float(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6]),
                       int(sys.argv[7]))
    elif command == "tile" and len(sys.argv) >= 4:
        faults = []
        for image in sys.argv[3:]:
            faults += seam_faults(image, pixels(image), int(sys.argv[2]))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for f in faults:
        print(f)
    if not faults:
        print("ok")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
