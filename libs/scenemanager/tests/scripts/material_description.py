#!/usr/bin/python3
"""Writes a material description document with Python's own XML library.

The document is what an image editor exports for a global material: a
"layer" with a "group" whose children describe named regions of the
material's bitmap in pixels before scaling.

usage: material_description.py OUT.xml
"""
import sys
import xml.etree.ElementTree as ET


def main():
    root = ET.Element("root")
    group = ET.SubElement(ET.SubElement(root, "layer"), "group")
    # Not a region kind: a name here must not be found.
    ET.SubElement(group, "ellipse", {"OstrelMaterial_Material": "Stone",
                                     "bounds_minx": "90", "bounds_maxx": "99"})
    ET.SubElement(group, "bitmapobject", {
        "OstrelMaterial_Material": "Stone",
        "basecolor": "0.5, 0.25, 0.125, 1",
        "bounds_minx": "5", "bounds_miny": "3.5",
        "bounds_maxx": "40.125", "bounds_maxy": "20.25",
    })
    # Only a minimum: the maxima default to the bitmap's size.
    ET.SubElement(group, "rectangle", {
        "OstrelMaterial_Material": "Sand", "bounds_minx": "10.25",
    })
    ET.SubElement(group, "rectangle", {
        "OstrelMaterial_Material": "Default",
        "bounds_minx": "1", "bounds_miny": "2", "bounds_maxx": "3", "bounds_maxy": "4",
    })
    ET.ElementTree(root).write(sys.argv[1], encoding="utf-8", xml_declaration=True)


if __name__ == "__main__":
    main()
