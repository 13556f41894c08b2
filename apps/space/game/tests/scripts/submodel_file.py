#!/usr/bin/python3
"""Reads and writes the sub-model documents of the building patterns in the
binary node document format, independently of the game's own document
code.

  python3 submodel_file.py read <file>
      prints one line per element, depth first:
        <sub-model>/<path> <kind> min=<x>,<y>,<z> max=<x>,<y>,<z>
          [block=<name>] [target=<name>] [cols=<x>,<z>] [data=<hex>]
      where <path> is the element's position among its parent's nodes, and
      an alternative's elements follow as <path>.<alternative>/<position>.
      Numbers are printed with %g; nodes of other names are left out.

  python3 submodel_file.py write <out> <table.json> <case>
      writes the sub-models of the table (a list of {"name", "elements"},
      each element {"kind", "min", "max", "block", "target", "cols",
      "data", "alternatives"}) with
        ordered   the names in the order of first use, the properties in
                  the order Box/Mesh elements are usually written;
        shuffled  the name table sorted backwards, every element's
                  properties in reverse order with two extra keys, and an
                  extra node "Tree" after the elements of each sub-model;
        short     as ordered, every "meshdata" cut to half its length.

The format: "QelX", int32 0, int32 12, int32 N and N names (an int32 count
of UTF-16 code units, then the units), then the root's node record: the
int32 name index, int32 P and P property records (a word of the type tag in
bits 24-31 and the name index in bits 0-23, then the value), int32 K and K
node records. Tags: 1 string, 2 data (int32 length and the bytes), 6 int32,
8 float32, 9 three float32. Everything little-endian.
"""
import json
import struct
import sys

TAG_STRING, TAG_DATA, TAG_BOOL, TAG_CODE, TAG_VEC4, TAG_INT, TAG_DOUBLE, TAG_FLOAT, TAG_VEC = range(1, 10)


# ---------------------------------------------------------------- reading

class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, n):
        if self.at + n > len(self.data):
            raise ValueError("the document ends early")
        chunk = self.data[self.at:self.at + n]
        self.at += n
        return chunk

    def int32(self):
        return struct.unpack("<i", self.take(4))[0]

    def string(self):
        n = self.int32()
        if n < 0:
            raise ValueError("negative string length")
        return self.take(2 * n).decode("utf-16-le")


def read_value(r, tag):
    if tag == TAG_STRING:
        return r.string()
    if tag == TAG_DATA:
        n = r.int32()
        if n < 0:
            raise ValueError("negative data length")
        return r.take(n)
    if tag == TAG_BOOL:
        return r.take(1)[0] != 0
    if tag == TAG_CODE:
        return r.take(16)
    if tag == TAG_VEC4:
        return struct.unpack("<4f", r.take(16))
    if tag == TAG_INT:
        return r.int32()
    if tag == TAG_DOUBLE:
        return struct.unpack("<d", r.take(8))[0]
    if tag == TAG_FLOAT:
        return struct.unpack("<f", r.take(4))[0]
    if tag == TAG_VEC:
        return struct.unpack("<3f", r.take(12))
    return None


def read_node(r, names):
    name = names[r.int32()]
    props = {}
    for _ in range(r.int32()):
        word = struct.unpack("<I", r.take(4))[0]
        tag, index = word >> 24, word & 0xFFFFFF
        props[names[index]] = read_value(r, tag)
    children = [read_node(r, names) for _ in range(r.int32())]
    return {"name": name, "props": props, "children": children}


def read_document(path):
    with open(path, "rb") as f:
        r = Reader(f.read())
    if r.take(4) != b"QelX" or r.int32() != 0 or r.int32() != 12:
        raise ValueError("not a binary node document of version 12")
    names = [r.string() for _ in range(r.int32())]
    return read_node(r, names)


def number(v):
    return "%g" % v


def vector(v):
    return ",".join(number(c) for c in v)


def element_lines(node, path, out):
    kinds = ("Box", "Mesh", "Or", "Ref")
    for i, e in enumerate(node["children"]):
        if e["name"] not in kinds:
            continue
        p = e["props"]
        here = "%s/%d" % (path, i)
        line = "%s %s min=%s max=%s" % (here, e["name"], vector(p.get("boundmin", (0, 0, 0))),
                                        vector(p.get("boundmax", (1, 1, 1))))
        if e["name"] in ("Box", "Mesh"):
            line += " block=" + p.get("blocktype", "StoneWall")
        if e["name"] == "Ref":
            line += " target=" + p.get("target", "")
        if e["name"] == "Mesh":
            hi = p.get("intmax", (0, 0, 0))
            line += " cols=%s,%s data=%s" % (number(hi[0]), number(hi[2]), p.get("meshdata", b"").hex())
        out.append(line)
        if e["name"] == "Or":
            k = 0
            for f in e["children"]:
                if f["name"] == "OrElement":
                    element_lines(f, "%s.%d" % (here, k), out)
                    k += 1


# ---------------------------------------------------------------- writing

class Writer:
    def __init__(self):
        self.names = []
        self.index = {}

    def name(self, text):
        if text not in self.index:
            self.index[text] = len(self.names)
            self.names.append(text)
        return self.index[text]


def utf16(text):
    units = text.encode("utf-16-le")
    return struct.pack("<i", len(units) // 2) + units


def prop(w, tag, name, payload):
    return struct.pack("<I", (tag << 24) | w.name(name)) + payload


def element_node(w, e, case):
    """A node as (name, [property bytes], [child nodes]); every name it
    uses enters the writer's table here."""
    w.name(e["kind"])
    props = [prop(w, TAG_VEC, "boundmin", struct.pack("<3f", *e["min"])),
             prop(w, TAG_VEC, "boundmax", struct.pack("<3f", *e["max"]))]
    if e["kind"] in ("Box", "Mesh"):
        props.append(prop(w, TAG_STRING, "blocktype", utf16(e["block"])))
    if e["kind"] == "Ref":
        props.append(prop(w, TAG_STRING, "target", utf16(e["target"])))
    if e["kind"] == "Mesh":
        data = bytes.fromhex(e["data"])
        if case == "short":
            data = data[:len(data) // 2]
        props.append(prop(w, TAG_VEC, "intmin", struct.pack("<3f", 0, 0, 0)))
        props.append(prop(w, TAG_VEC, "intmax", struct.pack("<3f", e["cols"][0], 0, e["cols"][1])))
        props.append(prop(w, TAG_DATA, "meshdata", struct.pack("<i", len(data)) + data))
    if case == "shuffled":
        props.append(prop(w, TAG_INT, "weight", struct.pack("<i", 3)))
        props.append(prop(w, TAG_STRING, "comment", utf16("written by hand")))
        props.reverse()
    children = []
    if e["kind"] == "Or":
        for choice in e["alternatives"]:
            w.name("OrElement")
            children.append(("OrElement", [], [element_node(w, c, case) for c in choice]))
    return (e["kind"], props, children)


def node_bytes(w, node, remap):
    name, props, children = node
    out = struct.pack("<ii", remap(w.name(name)), len(props))
    for p in props:
        word = struct.unpack("<I", p[:4])[0]
        out += struct.pack("<I", (word & 0xFF000000) | remap(word & 0xFFFFFF)) + p[4:]
    out += struct.pack("<i", len(children))
    for c in children:
        out += node_bytes(w, c, remap)
    return out


def write_document(path, table, case):
    w = Writer()
    w.name("root")
    models = []
    for model in table:
        w.name(model["name"])
        elements = [element_node(w, e, case) for e in model["elements"]]
        if case == "shuffled":
            w.name("Tree")
            elements.append(("Tree", [prop(w, TAG_FLOAT, "height", struct.pack("<f", 2.5))], []))
        models.append((model["name"], [], elements))
    root = ("root", [], models)
    # Every name is known now; the shuffled case stores the table sorted
    # backwards, so every index differs from the order of first use.
    order = list(range(len(w.names)))
    if case == "shuffled":
        order = sorted(order, key=lambda i: w.names[i], reverse=True)
    position = {old: new for new, old in enumerate(order)}
    out = bytearray(b"QelX")
    out += struct.pack("<iii", 0, 12, len(order))
    for old in order:
        out += utf16(w.names[old])
    out += node_bytes(w, root, lambda i: position[i])
    with open(path, "wb") as f:
        f.write(bytes(out))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "read":
        root = read_document(sys.argv[2])
        out = []
        for model in root["children"]:
            element_lines(model, model["name"], out)
        print("\n".join(out))
    elif len(sys.argv) == 5 and sys.argv[1] == "write" and sys.argv[4] in ("ordered", "shuffled", "short"):
        with open(sys.argv[3]) as f:
            table = json.load(f)
        write_document(sys.argv[2], table, sys.argv[4])
    else:
        sys.exit(__doc__)


main()
