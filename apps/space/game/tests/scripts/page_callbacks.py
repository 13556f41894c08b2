#!/usr/bin/python3
"""Lists the callback elements of an HTML page read from standard input, as
an independent parser sees them: one line per element, "id|caption|type",
then "texts:" and the page's text outside the elements, joined by "/"."""
import sys
from html.parser import HTMLParser


class Callbacks(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.lines = []
        self.texts = []

    def handle_starttag(self, tag, attrs):
        if tag == "callback":
            a = dict(attrs)
            self.lines.append("%s|%s|%s" % (a.get("id"), a.get("caption"), a.get("callbacktype")))

    def handle_data(self, data):
        if data.strip():
            self.texts.append(data.strip())


parser = Callbacks()
parser.feed(sys.stdin.read())
parser.close()
for line in parser.lines:
    print(line)
print("texts:" + "/".join(parser.texts))
