#!/bin/bash
# heightgen writes the same files on every run, and the example maps the
# height-map world form proposes are 256 x 256 grey pictures as ImageMagick
# reads them, the island's middle higher (brighter) than its corner.
#   heightgen-test.sh <heightgen>
set -u
heightgen=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "heightgen-test: $*" >&2; exit 1; }
"$heightgen" "$work/a" || fail "the first run failed"
"$heightgen" "$work/b" || fail "the second run failed"
diff -r "$work/a" "$work/b" >/dev/null || fail "two runs differ"
for name in example1 example1vegetation example1sun; do
  file="$work/a/seeds/examples/$name.jpg"
  [ -s "$file" ] || fail "no $name.jpg"
  [ "$(identify -format '%w x %h' "$file")" = "256 x 256" ] || fail "$name.jpg is not 256 x 256"
done
middle=$(convert "$work/a/seeds/examples/example1.jpg" -format '%[fx:int(255*p{128,128}.r)]' info:)
corner=$(convert "$work/a/seeds/examples/example1.jpg" -format '%[fx:int(255*p{2,2}.r)]' info:)
[ "$middle" -gt $((corner + 100)) ] || fail "the island's middle ($middle) is not well above its corner ($corner)"
exit 0
