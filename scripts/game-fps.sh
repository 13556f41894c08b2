#!/bin/bash
# The frames a second a player gets in the game as played: the program
# `space` of a release build under its own Xvfb with Mesa's software
# rasteriser (llvmpipe with its own choice of threads, as a player without a
# graphics card gets it), pinned to two cores, in the game's 800 x 600
# window, on a world made by "Create World", the player standing at the
# start view, then after a walk. It runs twice: at the settings of a fresh
# configuration ("default": no config.cfg, so the program picks its first
# start's settings for the renderer it finds) and after the settings
# dialog's "Low" on every page ("Low", which OK writes to config.cfg at
# once, so the program starts again on them). Each run prints the render
# mode it started with (with the program's "first start: " line when it
# chose one), the look (its "game look: " log line: render mode, HDR, grass
# distance, far resolution, LOD scale, texture size; a Low run whose look is
# not Low's fails), the time from Start to the game's first frame (its
# "first in-world frame: " line) and two of the game's own "frame rate: "
# log lines, which come beside each memory report (once a game minute),
# each over the frames
# of the last ten seconds: the first at the start view, the player standing;
# then the player walks forward (W held, a jump every two seconds) for the
# walk's seconds and stands again, and the next report is "after the walk".
# The console's "fps" shows the same figure in a game. After the default
# run the program starts once more on the same configuration and opens the
# world that run made through "Load World" (its first row, then Load), and
# prints that start's time to the first frame ("Load World: first in-world
# frame: ").
#
#   scripts/game-fps.sh [--build build/release] [--cores 13,14] [--display 61] [--walk 45]
#                       [--grabs <folder>]
#
# Build the program first (cmake --build build/release --target space).
# --walk is the walk's seconds (at most 50, so that the walk ends before the
# second report's ten seconds begin); --grabs keeps a screenshot of each
# run's start view and last frame there. Exit status 1 when a run shows no
# figure.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
cores=13,14
display=61
walk=45
grabs=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    --walk) walk=$2; shift 2 ;;
    --grabs) grabs=$2; mkdir -p "$grabs"; shift 2 ;;
    *) echo "game-fps.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
program="$build/apps/space/space"
if [ ! -x "$program" ]; then
  echo "game-fps.sh: no program $program (cmake --build $build --target space)" >&2
  exit 2
fi
for tool in Xvfb xdotool taskset; do
  command -v "$tool" > /dev/null || { echo "game-fps.sh: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb=""
game=""
# shellcheck disable=SC2317 # run by the EXIT trap
finish() {
  [ -n "$game" ] && kill "$game" 2> /dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2> /dev/null
  rm -rf "$work"
}
trap finish EXIT
Xvfb ":$display" -screen 0 1280x1024x24 -noreset > "$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=":$display"
sleep 2

# Waits until the log has at least n lines with the text (at most the
# seconds); false when the time ran out or the program ended.
wait_log() { # log text count seconds
  local end=$((SECONDS + $4)) found
  while [ $SECONDS -lt $end ]; do
    found=$(grep -c -F -- "$2" "$1" 2> /dev/null)
    [ "${found:-0}" -ge "$3" ] && return 0
    kill -0 "$game" 2> /dev/null || return 1
    sleep 1
  done
  return 1
}
# A click at window pixels, the button held 0.3 s (the game reads its input
# once a frame).
click() {
  local window
  window=$(xdotool search --name '^Orbendal$' | head -1)
  [ -n "$window" ] || return 1
  xdotool mousemove --window "$window" "$1" "$2"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.3
  xdotool mouseup 1
  sleep 1
}
start_game() { # home log
  # The program finds its game folder ("ombry/") in the working folder.
  (cd "$(dirname "$program")" && exec env HOME="$1" XDG_CONFIG_HOME="$1/.config" \
    XDG_DATA_HOME="$1/.local/share" LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=null \
    taskset -c "$cores" "$program" --log-controls > "$2" 2>&1) &
  game=$!
  # The start screen's controls are logged when it shows.
  wait_log "$2" "control button/Create World" 1 180
}
stop_game() {
  kill "$game" 2> /dev/null
  wait "$game" 2> /dev/null
  game=""
}

# Window pixels of the controls (the 960 x 720 desktop fills the window).
configure=(146 396); close=(146 429); create=(146 262); seed_start=(633 437)
load_world=(146 296)
# Clicks the control a log line names ("control <kind>/<form>/<name>
# x1,y1,x2,y2" in desktop units): its centre, or with a row height the
# middle of its first row.
click_control() { # log control [row-height]
  local rect x1 y1 x2 y2 x y
  rect=$(grep -F "control $2 " "$1" | tail -1 | awk '{print $NF}')
  [ -n "$rect" ] || return 1
  IFS=, read -r x1 y1 x2 y2 <<< "$rect"
  x=$(((x1 + x2) / 2)); y=$(((y1 + y2) / 2))
  [ -n "${3:-}" ] && y=$((y1 + $3 / 2))
  click $((x * 800 / 960)) $((y * 600 / 720))
}
settings_ok=(38 581); preset_low=(608 64)
settings_tabs=(31 97 173 263 346 423 490) # Game .. HDR, along y 43

status=0
for preset in default Low; do
  home="$work/$preset"
  mkdir -p "$home"
  log="$work/$preset.log"
  if [ "$preset" = Low ]; then
    if ! start_game "$home" "$work/settings.log"; then
      echo "$preset: the start screen did not show" >&2; status=1; stop_game; continue
    fi
    # The start screen logs its controls before its first frames have run;
    # on a busy machine the first click can come too early.
    opened=""
    for _ in 1 2 3; do
      click "${configure[@]}"
      if wait_log "$work/settings.log" "control button/Settings/OK" 1 20; then opened=1; break; fi
    done
    if [ -z "$opened" ]; then
      echo "$preset: the settings dialog did not open" >&2; status=1; stop_game; continue
    fi
    for x in "${settings_tabs[@]}"; do
      click "$x" 43
      click "${preset_low[@]}"
    done
    click "${settings_ok[@]}"
    click "${close[@]}"
    for _ in $(seq 30); do kill -0 "$game" 2> /dev/null || break; sleep 1; done
    stop_game
    if [ ! -s "$home/.config/orbendal/ombry/config/config.cfg" ]; then
      echo "$preset: the settings were not written" >&2; status=1; continue
    fi
  fi
  if ! start_game "$home" "$log"; then
    echo "$preset: the start screen did not show; the log's end:" >&2; tail -5 "$log" >&2
    status=1; stop_game; continue
  fi
  click "${create[@]}"
  wait_log "$log" "control button/Create New World from Image/Start" 1 30
  click "${seed_start[@]}"
  walked=""
  if wait_log "$log" "frame rate: " 1 270; then
    [ -n "$grabs" ] && import -window root "$grabs/game-fps-$preset-start.png" 2> /dev/null
    xdotool keydown w
    for _ in $(seq $((walk / 2))); do
      xdotool key space
      sleep 2
    done
    xdotool keyup w
    walked=1
  fi
  if [ -n "$walked" ] && wait_log "$log" "frame rate: " 2 150; then
    echo "$preset ($(grep -F 'OpenGL Renderer: ' "$log" | head -1 | sed 's/^OpenGL Renderer: //')," \
      "cores $cores, load $(cut -d' ' -f1-3 /proc/loadavg)):"
    look=$(grep -F "game look: " "$log" | head -1)
    case "$look" in
      "game look: multitexture"*) mode="multitexture (RM_NOSHADER)" ;;
      "game look: deferred"*) mode="deferred (RM_HIGHEND)" ;;
      *) mode="unknown" ;;
    esac
    echo "  render mode: $mode"
    grep -F "first start: " "$log" | head -1 | sed 's/^/  /'
    echo "  $look"
    grep -F "first in-world frame: " "$log" | head -1 | sed 's/^/  /'
    grep -F "frame rate: " "$log" | head -2 |
      sed -e '1s/^/  start view: /' -e '2s/^/  after the walk: /'
    # A click the settings dialog missed (a busy machine) leaves the
    # default look: its figures are not Low's.
    if [ "$preset" = Low ] && [ "${look#game look: multitexture, HDR off, grass distance 0,}" = "$look" ]; then
      echo "$preset: the game did not start with the Low look; the figures above are not Low's" >&2
      status=1
    fi
  else
    echo "$preset: no frame rate in the log; its end:" >&2
    tail -5 "$log" >&2
    status=1
  fi
  [ -n "$grabs" ] && import -window root "$grabs/game-fps-$preset.png" 2> /dev/null
  stop_game
  if [ "$preset" = default ] && [ -n "$walked" ]; then
    load_log="$work/load.log"
    if start_game "$home" "$load_log"; then
      for _ in 1 2 3; do
        click "${load_world[@]}"
        wait_log "$load_log" "control button/Load World/Load" 1 20 && break
      done
      click_control "$load_log" "list/Load World/0" 16
      click_control "$load_log" "button/Load World/Load"
      if wait_log "$load_log" "first in-world frame: " 1 120; then
        grep -F "first in-world frame: " "$load_log" | head -1 | sed 's/^/  Load World: /'
      else
        echo "default: Load World showed no first frame; its log's end:" >&2
        tail -5 "$load_log" >&2
        status=1
      fi
    else
      echo "default: the start screen did not show again for Load World" >&2; status=1
    fi
    stop_game
  fi
done
exit "$status"
