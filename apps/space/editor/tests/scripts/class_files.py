#!/usr/bin/python3
"""Writes and compares entity class files in the XML object format, on its
own (ElementTree), for the editor's round trip.

    class_files.py write FOLDER
        writes FOLDER/gamedesc.xml and FOLDER/classes/relay.xmlentity: two
        relay modules (an input of B linked to A's output, A's pointer at a
        leaf inside the sensor), a sensor with a child leaf, a point in its
        list and its event connected to the method of a second sensor.
    class_files.py compare ORIGINAL SAVED [SKIP ...]
        every element of ORIGINAL is in SAVED at the same place (list entries
        by index, extra entries and attributes allowed), with every
        attribute equal but the object numbering, the list counts, Position
        and Size; numbers compare by value. SKIP names "Module/Property"
        whose attributes may differ. Prints the differences; exit status 1
        when there are any.
Type codes, object codes and identities are 16 bytes, little-endian, in
base64 without padding.
"""
import base64
import os
import struct
import sys
import xml.etree.ElementTree as ET

GAME_INSTANCE = 16423
ENTITY_INSTANCE = 16422
MODUL_INSTANCE = 16420
CLASS_INSTANCE = 16419
NORMAL = 16411
IDENTITY = 16412
POINTER = 16413
EVENT_ENTRY = 16415
EVENT = 16416
METHOD = 16417
LIST = 16418


def b64(raw):
    return base64.b64encode(raw).decode("ascii").rstrip("=")


def vector(x, y):
    """A two-component vector as the format writes every vector: three
    components, six decimals."""
    return "%f, %f, %f" % (x, y, 0)


def type_code(number):
    return b64(struct.pack("<I12x", number))


def identity(number):
    return b64(struct.pack("<IHH8s", number, 1, 1, b"roundtr1"))


class Writer:
    def __init__(self):
        self.objects = 0

    def obj(self, parent, tag, code, **attributes):
        self.objects += 1
        e = ET.SubElement(parent, tag)
        e.set("qelreserved_isreference", "0")
        e.set("qelreserved_objectcode", b64(struct.pack("<Q", self.objects) + b"qelsaved"))
        e.set("qelreserved_typecode", type_code(code))
        for k, v in attributes.items():
            e.set(k, v)
        return e

    @staticmethod
    def reference(parent, tag, target):
        e = ET.SubElement(parent, tag)
        e.set("qelreserved_isreference", "1")
        e.set("qelreserved_objectcode", target.get("qelreserved_objectcode"))
        return e

    @staticmethod
    def items(parent, tag, count):
        e = ET.SubElement(parent, tag)
        e.set("qelreserved_count", str(count))
        return e

    def normal(self, props, name, value, value_type, mode, ivalue_type=0, source=0):
        return self.obj(props, "child", NORMAL, Name=name, Value=value, IValueType=str(ivalue_type),
                        Type=str(value_type), Mode=str(mode),
                        IValueSource=identity(source) if source else b64(bytes(16)))


def write(folder):
    os.makedirs(os.path.join(folder, "classes"), exist_ok=True)
    desc = ET.Element("root")
    desc.set("qelreserved_typecode", type_code(GAME_INSTANCE))
    desc.set("qelreserved_objectcode", b64(struct.pack("<Q", 1) + b"qelsaved"))
    desc.set("ID", identity(900))
    desc.set("Name", "Round trip")
    ET.ElementTree(desc).write(os.path.join(folder, "gamedesc.xml"), xml_declaration=True, encoding="utf-8")

    w = Writer()
    w.objects = 1
    root = ET.Element("root")
    root.set("qelreserved_typecode", type_code(ENTITY_INSTANCE))
    root.set("qelreserved_objectcode", b64(struct.pack("<Q", 1) + b"qelsaved"))
    root.set("ID", identity(1))
    root.set("Name", "Relay")
    moduls = w.items(root, "Modul", 4)

    def modul(parent, number, name, desc_name, x, y, children=0):
        m = w.obj(parent, "child", MODUL_INSTANCE, ID=identity(number), Name=name, DescName=desc_name,
                  Position=vector(x, y), Size=vector(100, 100), ShowChildren="1", ShowInfo="1")
        return m

    # Relay A: a static input, an open one, two outputs, a pointer at the leaf.
    a = modul(moduls, 10, "A", "TestRelayModul", 20, 20)
    props = w.items(a, "Property", 5)
    w.normal(props, "In", "0.5", 1, 1, ivalue_type=1)
    w.normal(props, "In2", "0", 1, 1)
    w.obj(props, "child", IDENTITY, Name="Out", ID=identity(101))
    w.obj(props, "child", IDENTITY, Name="Count", ID=identity(102))
    w.obj(props, "child", POINTER, Name="Leaf", ID=identity(31))
    w.reference(a, "EntityInstance", root)
    w.items(a, "Child", 0)

    # Relay B reads A's output.
    b = modul(moduls, 20, "B", "TestRelayModul", 400, 20)
    props = w.items(b, "Property", 4)
    w.normal(props, "In", "", 1, 1, ivalue_type=3, source=101)
    w.obj(props, "child", IDENTITY, Name="Out", ID=identity(201))
    w.obj(props, "child", IDENTITY, Name="Count", ID=identity(202))
    w.obj(props, "child", POINTER, Name="Leaf", ID=b64(bytes(16)))
    w.reference(b, "EntityInstance", root)
    w.items(b, "Child", 0)

    # The sensor: plain values, a point in its list, its event on S2's method,
    # a leaf child.
    s = modul(moduls, 30, "S", "TestSensorModul", 20, 300)
    props = w.items(s, "Property", 6)
    w.normal(props, "Range", "12.5", 1, 0)
    w.normal(props, "Threshold", "1.5", 1, 1, ivalue_type=1)
    w.obj(props, "child", IDENTITY, Name="Value", ID=identity(301))
    points = w.obj(props, "child", LIST, Name="Points", ShowChildren="1")
    entries = w.items(points, "Child", 1)
    point = w.obj(entries, "child", CLASS_INSTANCE, ID=identity(32), DescName="TestPoint", ShowChildren="1")
    point_props = w.items(point, "Property", 1)
    w.normal(point_props, "Weight", "2.5", 1, 0)
    event = w.obj(props, "child", EVENT, Name="OnHit")
    entry_list = w.items(event, "Entry", 1)
    w.obj(entry_list, "child", EVENT_ENTRY, Delay="0.25", ReloadTime="1", ID=identity(401))
    w.obj(props, "child", METHOD, Name="hit", ID=identity(302))
    w.reference(s, "EntityInstance", root)
    kids = w.items(s, "Child", 1)
    leaf = w.obj(kids, "child", MODUL_INSTANCE, ID=identity(31), Name="L", DescName="TestLeafModul",
                 Position=vector(300, 360), Size=vector(100, 100), ShowChildren="1", ShowInfo="1")
    leaf_props = w.items(leaf, "Property", 1)
    w.normal(leaf_props, "Flag", "1", 3, 0)
    w.items(leaf, "Child", 0)

    s2 = modul(moduls, 40, "S2", "TestSensorModul", 700, 300)
    props = w.items(s2, "Property", 1)
    w.obj(props, "child", METHOD, Name="hit", ID=identity(401))
    w.reference(s2, "EntityInstance", root)
    w.items(s2, "Child", 0)
    w.items(root, "Parents", 0)
    ET.ElementTree(root).write(os.path.join(folder, "classes", "relay.xmlentity"), xml_declaration=True,
                               encoding="utf-8")


IGNORED = {"qelreserved_objectcode", "qelreserved_count", "Position", "Size"}


def numbers(text):
    try:
        return [float(p) for p in text.replace("(", "").replace(")", "").split(",")]
    except ValueError:
        return None


def compare(original, saved, skipped):
    problems = []

    def walk(a, b, path, modul):
        if a.tag != b.tag:
            problems.append("%s: <%s> became <%s>" % (path, a.tag, b.tag))
            return
        name = a.get("Name", "")
        if a.get("qelreserved_typecode") in (type_code(MODUL_INSTANCE),):
            modul = name
        owner = "%s/%s" % (modul, name)
        if owner not in skipped:
            for key, value in a.attrib.items():
                if key in IGNORED:
                    continue
                other = b.get(key)
                if other == value:
                    continue
                x, y = numbers(value), numbers(other) if other is not None else None
                if x is not None and y is not None and x == y:
                    continue
                problems.append("%s (%s): %s=%r became %r" % (path, owner, key, value, other))
        theirs = list(b)
        for i, child in enumerate(a):
            same = [c for c in theirs if c.tag == child.tag]
            index = [c for c in a if c.tag == child.tag].index(child)
            if index >= len(same):
                problems.append("%s: <%s> #%d is missing" % (path, child.tag, index))
                continue
            walk(child, same[index], "%s/%s[%d]" % (path, child.tag, index), modul)

    walk(ET.parse(original).getroot(), ET.parse(saved).getroot(), "root", "")
    for p in problems:
        print(p)
    return 1 if problems else 0


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "write":
        write(sys.argv[2])
        return 0
    if len(sys.argv) >= 4 and sys.argv[1] == "compare":
        return compare(sys.argv[2], sys.argv[3], set(sys.argv[4:]))
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
