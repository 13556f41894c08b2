#!/usr/bin/env bash
# The golden record of the wiki export of the built-in content
# (apps/space/game/tests/data/wiki/): the eight text files as the game
# writes them and "pictures.txt", one line per PNG file with its size and
# ImageMagick's signature of its pixels.
#
#   wiki_record.sh <space program> <folder>
#
# runs the program with --export-wiki (no window, no Java, a temporary
# home) and writes the record's form of the export into the folder. The
# test WikiGoldenRecord compares a fresh one with the record. To refresh the
# record after a reviewed change of the content:
#
#   apps/space/game/tests/scripts/wiki_record.sh build/test/apps/space/space \
#       apps/space/game/tests/data/wiki
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: wiki_record.sh <space program> <folder>" >&2
  exit 2
fi
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
mkdir -p "$2"
out=$(cd "$2" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
(
  cd "$(dirname "$program")"
  env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    "$program" --nojava --export-wiki "$home/wiki" >"$home/log.txt" 2>&1
) || { cat "$home/log.txt" >&2; echo "wiki_record.sh: the export failed" >&2; exit 1; }
rm -f "$out"/*.txt
cp "$home"/wiki/*.txt "$out"/
(
  cd "$home/wiki"
  for png in $(ls -1 | grep '\.png$' | LC_ALL=C sort); do
    identify -format '%f %wx%h %#\n' "$png"
  done
) >"$out/pictures.txt"
