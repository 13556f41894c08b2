#!/usr/bin/env python3
"""Reads an HTML page (UTF-8 file) with the standard library's html.parser
and prints what a reader of it sees, one line each:
  tables <n>                    the number of table elements
  row <cell>|<cell>...          the text of each table row's cells
  lists <n>                     the number of ul and ol elements (when any)
  item <t>                      the text of each list item
  text <t>                      text outside every table, list item and font
                                element
  font <size> <t>               the text inside a font element
  unclosed <tag> / stray <tag>  tags that do not nest (void tags aside)
Entities are decoded, blanks at the ends of each text are dropped and empty
texts are left out."""
import sys
from html.parser import HTMLParser

VOID = {"br", "col", "img", "hr", "meta", "input"}


class Reader(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []
        self.lines = []
        self.tables = 0
        self.row = None
        self.cell = None
        self.font = None
        self.lists = 0
        self.item = None

    def handle_starttag(self, tag, attrs):
        if tag in VOID:
            return
        self.stack.append(tag)
        if tag == "table":
            self.tables += 1
        elif tag == "tr":
            self.row = []
        elif tag == "td":
            self.cell = ""
        elif tag == "font":
            self.font = (dict(attrs).get("size", ""), "")
        elif tag in ("ul", "ol"):
            self.lists += 1
        elif tag == "li":
            self.item = ""

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if not self.stack or self.stack[-1] != tag:
            self.lines.append("stray " + tag)
            return
        self.stack.pop()
        if tag == "td" and self.row is not None:
            self.row.append(self.cell.strip())
            self.cell = None
        elif tag == "tr":
            self.lines.append("row " + "|".join(self.row))
            self.row = None
        elif tag == "font":
            self.lines.append("font " + self.font[0] + " " + self.font[1].strip())
            self.font = None
        elif tag == "li" and self.item is not None:
            self.lines.append("item " + self.item.strip())
            self.item = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data
        elif self.font is not None:
            self.font = (self.font[0], self.font[1] + data)
        elif self.item is not None:
            self.item += data
        elif "table" not in self.stack and data.strip():
            self.lines.append("text " + data.strip())


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        page = f.read()
    reader = Reader()
    reader.feed(page)
    reader.close()
    print("tables", reader.tables)
    if reader.lists:
        print("lists", reader.lists)
    for line in reader.lines:
        print(line)
    for tag in reader.stack:
        print("unclosed", tag)


if __name__ == "__main__":
    main()
