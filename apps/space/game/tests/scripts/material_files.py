#!/usr/bin/env python3
"""Writes the game's material files the way another tool might, and reads
the game's own material-id file with Python's XML parser.

  material_files.py names <path>     a "logic/materialstoids.xml"
  material_files.py ids <path>       a "<world>.mat.xml"
  material_files.py dump <path>      prints every element of a material-id
                                     file: tag, then its attributes in order

The written files are pretty-printed with CRLF line ends, a byte-order mark,
comments and the attributes in an order of their own, all of which the
reader must take as the same document.
"""
import sys
import xml.etree.ElementTree as ET


def write(path, lines):
    text = "\r\n".join(lines) + "\r\n"
    with open(path, "wb") as f:
        f.write(b"\xef\xbb\xbf" + text.encode("utf-8"))


def names(path):
    write(path, [
        '<?xml version="1.0" encoding="UTF-8"?>',
        "<!-- surfaces of render materials -->",
        "<root>",
        "  <materials>",
        '    <generalmat material="shinyPlate" generalmaterial="!iron" />',
        "    <!-- the first entry of a name stays -->",
        '    <generalmat material="shinyPlate" generalmaterial="!wood" />',
        '    <other material="skipped" generalmaterial="!stone" />',
        '    <generalmat material="noKind" generalmaterial="iron" />',
        '    <generalmat material="" generalmaterial="!stone" />',
        '    <generalmat material="crate!stone" generalmaterial="!wood" />',
        "  </materials>",
        "</root>",
    ])


def ids(path):
    write(path, [
        '<?xml version="1.0" encoding="utf-8"?>',
        "<root>",
        "  <!-- material ids of the world -->",
        '  <allmat BlockType="0">',
        '    <submaterial uniquename="grass" materialid="1024" globalrepeat="0"',
        '        m_mapping_w="0" m_mapping_z="0" m_mapping_y="0" m_mapping_x="0" filename="" />',
        '    <submaterial materialid="1026" uniquename="stone" />',
        "  </allmat>",
        '  <allblock BlockType="0">',
        '    <submaterial materialid="300" uniquename="ModBlock" />',
        "  </allblock>",
        '  <additionalmaterial BlockType="17">',
        '    <submaterial globalrepeat="4" filename="material/office/tiles1.png" materialid="0"',
        '        uniquename="base_tiles1" m_mapping_x="1" m_mapping_y="2" m_mapping_z="3" m_mapping_w="4" />',
        "  </additionalmaterial>",
        "</root>",
    ])


def dump(path):
    root = ET.parse(path).getroot()
    print(root.tag)
    for element in root.iter():
        if element is root:
            continue
        print(element.tag + "".join(" %s=%s" % (k, v) for k, v in element.attrib.items()))


if __name__ == "__main__":
    {"names": names, "ids": ids, "dump": dump}[sys.argv[1]](sys.argv[2])
