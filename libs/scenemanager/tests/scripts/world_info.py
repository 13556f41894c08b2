#!/usr/bin/python3
"""Reads a world document with Python's XML library.

world_info.py FILE: prints the root's tag, then its attribute names in
document order on one line, then one line "mod <name>" for each child named
"mod" and "other <tag>" for any other child.
"""
import sys
import xml.etree.ElementTree as ET


def main():
    root = ET.parse(sys.argv[1]).getroot()
    print(root.tag)
    print(" ".join(root.attrib.keys()))
    for child in root:
        if child.tag == "mod":
            print("mod", child.get("name", ""))
        else:
            print("other", child.tag)
    return 0


if __name__ == "__main__":
    sys.exit(main())
