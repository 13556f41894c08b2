#!/usr/bin/env bash
# Runs a command on an X server of its own: a fresh Xvfb (1280x1024, 24 bits,
# -noreset, no TCP) on the first free display number, DISPLAY set to it, the
# server ended when the command ends. The end-to-end tests run through it
# (cmake/TestSuites.cmake), so that two of them can run at once without their
# windows, pointers and keyboard focus meeting on one screen.
#
#   scripts/own-display.sh <program> <arguments>...
#
# Answers the command's exit status (2 when no server started within 30 s).
set -uo pipefail
if [ $# -eq 0 ]; then
  echo "usage: scripts/own-display.sh <program> <arguments>..." >&2
  exit 2
fi
folder=$(mktemp -d "${TMPDIR:-/tmp}/own-display.XXXXXX")
server=
finish() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$folder"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
# Xvfb picks the number itself (-displayfd) and writes it once it accepts
# clients: no race with another server starting at the same time. Its output
# goes to a file of its own, not to the test's (CTest waits for the end of
# that); it is killed when this script dies, even by SIGKILL (setpriv).
deathsig=()
if command -v setpriv >/dev/null 2>&1; then
  deathsig=(setpriv --pdeathsig KILL)
fi
"${deathsig[@]}" Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp \
  3>"$folder/number" >"$folder/log" 2>&1 </dev/null &
server=$!
for _ in $(seq 300); do
  if [ -s "$folder/number" ] && grep -q '[0-9]' "$folder/number"; then
    break
  fi
  if ! kill -0 "$server" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
number=$(tr -dc '0-9' <"$folder/number")
if [ -z "$number" ]; then
  echo "own-display.sh: Xvfb did not start:" >&2
  cat "$folder/log" >&2
  exit 2
fi
export DISPLAY=":$number"
"$@"
