#!/bin/sh
# Synthesises the interface sounds of the GUI with sox into <game folder>/sound/ui:
#   hover1.wav       a soft high blip when the pointer enters a control
#   clicksound1.wav  a short click of a button or check box
#   clicksound3.wav  a two-tone tick when a list's selection changes
#   click1.wav       a faint tick when the pointer moves to another list item
#   menuopen.wav     a rising sweep when a form opens
#   menuclose.wav    a falling sweep when a form closes
# All are 16-bit mono PCM at 44100 Hz. Each file is written under a temporary
# name and renamed into place, so a failed run leaves the previous file.
set -eu

usage="usage: make-ui-sounds.sh <game folder>
Synthesises the interface sounds into <game folder>/sound/ui."
for arg in "$@"; do
  case "$arg" in
    -h|--help) echo "$usage"; exit 0 ;;
  esac
done
for arg in "$@"; do
  case "$arg" in
    -*) echo "make-ui-sounds.sh: unknown option '$arg'" >&2; echo "$usage" >&2; exit 2 ;;
  esac
done
if [ $# -ne 1 ]; then
  echo "$usage" >&2
  exit 2
fi
out="$1/sound/ui"
mkdir -p "$out"

synthesise() {
  name="$1"
  shift
  tmp="$out/.$name.tmp.wav"
  if ! sox -q -n -r 44100 -c 1 -b 16 -e signed-integer "$tmp" "$@"; then
    rm -f "$tmp"
    echo "make-ui-sounds.sh: sox could not make $name" >&2
    exit 1
  fi
  mv -f "$tmp" "$out/$name"
}

synthesise hover1.wav      synth 0.07 sine 1760 sine 2640 remix 1,2 fade q 0.004 0.07 0.05 vol 0.35
synthesise clicksound1.wav synth 0.045 square 880 vol 0.4 lowpass 3000 fade h 0 0.045 0.04
synthesise clicksound3.wav synth 0.1 sine 1320:1980 fade q 0.003 0.1 0.06 vol 0.4
synthesise click1.wav      synth 0.025 pinknoise highpass 2500 fade h 0.001 0.025 0.02 vol 0.5
synthesise menuopen.wav    synth 0.22 sine 330:990 fade q 0.02 0.22 0.12 vol 0.45
synthesise menuclose.wav   synth 0.22 sine 990:330 fade q 0.02 0.22 0.12 vol 0.45
