#!/usr/bin/python3
"""Reads the wiki export of a folder with an independent wiki-markup parser
(mwparserfromhell) and prints what it found, one fact per line:

  python3 wiki_pages.py <folder>

  page <name>                          a "$$$$Pagename: " line of wikiinfo.txt
  template <page> <name> <key>=<value> ...   each template of the page
  link <page> <target>|<text>          each wiki link of the page
  image <page> <file>                  each [[Image:...]] of the page
  rows <file> <count>                  the rows ("|-") of each overview table
  cells <file> <row> <cell>;<cell>;... the cells of each overview row

Template values and cell texts are stripped of blanks at both ends."""
import os
import sys

import mwparserfromhell

OVERVIEWS = ["wikioverviewblocks.txt", "wikioverviewsolidblocks.txt", "wikioverviewplantsblocks.txt",
             "wikioverviewitems.txt", "wikioverviewrecipes.txt", "wikioverviewvoxelmesh.txt",
             "wikioverviewentitites.txt"]


def pages(text):
    name, lines = None, []
    for line in text.split("\n"):
        if line.startswith("$$$$Pagename: ") or line.startswith("$$$$Pagename (plant): "):
            if name is not None:
                yield name, "\n".join(lines)
            name, lines = line.split(": ", 1)[1], []
        else:
            lines.append(line)
    if name is not None:
        yield name, "\n".join(lines)


def main():
    folder = sys.argv[1]
    out = []
    with open(os.path.join(folder, "wikiinfo.txt"), encoding="utf-8") as f:
        info = f.read()
    for name, body in pages(info):
        out.append("page " + name)
        code = mwparserfromhell.parse(body)
        for t in code.filter_templates(recursive=False):
            params = " ".join("%s=%s" % (str(p.name).strip(), str(p.value).strip()) for p in t.params)
            out.append(("template %s %s %s" % (name, str(t.name).strip(), params)).rstrip())
        for link in code.filter_wikilinks():
            title = str(link.title)
            if title.startswith("Image:"):
                out.append("image %s %s" % (name, title[len("Image:"):]))
            elif not title.startswith("Category:"):
                out.append("link %s %s|%s" % (name, title, str(link.text)))
    for file in OVERVIEWS:
        with open(os.path.join(folder, file), encoding="utf-8") as f:
            code = mwparserfromhell.parse(f.read())
        tables = code.filter_tags(matches=lambda n: n.tag == "table")
        rows = []
        for table in tables:
            rows = [r for r in table.contents.filter_tags(recursive=False) if r.tag == "tr"]
        out.append("rows %s %d" % (file, len(rows)))
        for i, row in enumerate(rows):
            cells = [str(c.contents).strip() for c in row.contents.filter_tags(recursive=False) if c.tag == "td"]
            out.append("cells %s %d %s" % (file, i, ";".join(cells)))
    print("\n".join(out))


main()
