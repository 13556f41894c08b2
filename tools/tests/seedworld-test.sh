#!/usr/bin/env bash
# seedworld makes its world from the templates of the game folder it is
# given: without them it refuses to run and leaves no world behind; with
# them every template is read (no loader error names one) and the world is
# written.
#
#   seedworld-test.sh <seedworld> <game folder with generator/>
set -u
[ $# -eq 2 ] || { echo "usage: seedworld-test.sh <seedworld> <game folder>" >&2; exit 2; }
seedworld=$1 game=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

mkdir "$work/empty"
rc=0
"$seedworld" "$work/empty" start 0 1 >"$work/empty.log" 2>&1 || rc=$?
[ "$rc" -eq 1 ] || fail "a folder without templates: exit code $rc, not 1"
grep -q "has no generator/med.jpg" "$work/empty.log" || fail "a folder without templates: the missing template is not named"
[ ! -e "$work/empty/seeds/start.ozemap" ] || fail "a folder without templates: a world was written"

mkdir "$work/game"
cp -r "$game/generator" "$work/game/"
rc=0
"$seedworld" "$work/game" start 0 1 >"$work/game.log" 2>&1 || rc=$?
[ "$rc" -eq 0 ] || fail "a folder with templates: exit code $rc, not 0: $(tail -3 "$work/game.log")"
if grep "generator/" "$work/game.log" | grep -q "^Error:"; then
  fail "a template was not read: $(grep "generator/" "$work/game.log" | grep "^Error:" | head -3)"
fi
[ -s "$work/game/seeds/start.ozemap" ] || fail "a folder with templates: no world written"
[ -d "$work/game/seeds/start.ozemap_ozeterrain" ] || fail "a folder with templates: no terrain folder"

[ "$failures" -eq 0 ] || exit 1
echo "seedworld: refused without templates, read them all with"
