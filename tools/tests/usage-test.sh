#!/usr/bin/env bash
# The command lines of the game-data tools: "--help" (anywhere) prints the
# usage on standard output and ends with 0; an unknown option, and a wrong
# number of arguments, end with 2 and the usage on standard error. None of
# them makes a file or a folder, so an option is never taken for a folder.
#
#   usage-test.sh <fontgen> <heightgen> <itematlas> <skingen> <materialgen> <soundgen> <patterngen> <plantgen> <modelgen> <spritegen> <apiindex>
set -u
[ $# -eq 11 ] || { echo "usage: usage-test.sh <fontgen> <heightgen> <itematlas> <skingen> <materialgen> <soundgen> <patterngen> <plantgen> <modelgen> <spritegen> <apiindex>" >&2; exit 2; }
fontgen=$1 heightgen=$2 itematlas=$3 skingen=$4 materialgen=$5 soundgen=$6 patterngen=$7 plantgen=$8 modelgen=$9 spritegen=${10} apiindex=${11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# check <expected code> <expected usage stream: out|err> <name> <command>...
check() {
  local code=$1 stream=$2 name=$3
  shift 3
  local run="$work/run"
  rm -rf "$run"
  mkdir "$run"
  local rc=0
  (cd "$run" && "$@" >"$work/out" 2>"$work/err") || rc=$?
  local what="$name $(printf '%q ' "${@:2}")"
  [ "$rc" -eq "$code" ] || fail "$what: exit code $rc, not $code"
  grep -q "^usage: $name" "$work/$stream" || fail "$what: no usage line on standard ${stream/err/error}"
  if [ "$stream" = out ] && [ -s "$work/err" ]; then fail "$what: wrote errors: $(cat "$work/err")"; fi
  if [ -n "$(ls -A "$run")" ]; then fail "$what: made $(ls -A "$run" | tr '\n' ' ')"; fi
}

for tool in "fontgen:$fontgen" "heightgen:$heightgen" "itematlas:$itematlas" "skingen:$skingen" \
            "materialgen:$materialgen" "soundgen:$soundgen" "patterngen:$patterngen" "plantgen:$plantgen" \
            "modelgen:$modelgen" "spritegen:$spritegen" "apiindex:$apiindex"; do
  name=${tool%%:*}
  read -r -a command <<<"${tool#*:}"
  check 0 out "$name" "${command[@]}" --help
  check 0 out "$name" "${command[@]}" -h
  check 0 out "$name" "${command[@]}" out --help
  check 2 err "$name" "${command[@]}" --bogus
  check 2 err "$name" "${command[@]}" -x out
  check 2 err "$name" "${command[@]}"
done
# Options in the places of each tool's own arguments.
check 2 err fontgen "$fontgen" font --size 12 out.qelfont
check 2 err fontgen "$fontgen" background -5 10 out.jpg
check 2 err skingen "$skingen" game --out
check 2 err skingen "$skingen" --game out
check 2 err materialgen "$materialgen" --seed=x out
check 2 err materialgen "$materialgen" --seed=4294967296 out
check 2 err materialgen "$materialgen" --seed= out
check 2 err materialgen "$materialgen" --debug-palette
check 2 err apiindex "$apiindex" java wrapper.cxx descriptions
check 2 err apiindex "$apiindex" java wrapper.cxx --out index.md

if [ "$failures" -ne 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "every tool gives its usage and refuses options"
