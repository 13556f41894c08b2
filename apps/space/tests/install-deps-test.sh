#!/usr/bin/env bash
# Runs scripts/install-deps.sh against stand-ins for id, sudo, dpkg-query and
# apt-get on a PATH of their own, so nothing is ever installed: every case
# says who runs it (root or another user, with or without sudo) and which
# packages are missing, and checks the exit status, the message and the
# commands the script ran.
# Usage: install-deps-test.sh <path of install-deps.sh>
set -uo pipefail
script=${1:?usage: install-deps-test.sh <install-deps.sh>}
bash=$(command -v bash)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL [$case]: $*"; failures=$((failures + 1)); }

# run_case <name> <uid> <with sudo: yes|no> <missing packages, space-separated>
run_case() {
  case=$1
  local uid=$2 sudo=$3 missing=$4
  local bin="$work/$case/bin" log="$work/$case/commands"
  mkdir -p "$bin"
  : > "$log"
  cat > "$bin/id" <<STUB
#!$bash
[ "\$1" = "-u" ] && echo $uid || echo "uid=$uid"
STUB
  # dpkg-query -W -f=<format> <package>...: a line "<name> <status>" for each
  # installed one; like dpkg-query, status 1 when one is not known.
  cat > "$bin/dpkg-query" <<STUB
#!$bash
shift 2
rc=0
for p in "\$@"; do
  case " $missing " in
    *" \$p "*) rc=1 ;;
    *) echo "\$p install ok installed" ;;
  esac
done
exit \$rc
STUB
  cat > "$bin/apt-get" <<STUB
#!$bash
echo "\${VIA_SUDO:+sudo }apt-get \$* (DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-})" >> "$log"
STUB
  if [ "$sudo" = yes ]; then
    # Like sudo with its default env_reset: the command gets a fresh
    # environment plus the VAR=value words given before it.
    cat > "$bin/sudo" <<STUB
#!$bash
exec "$(command -v env)" -i PATH="\$PATH" VIA_SUDO=1 "\$@"
STUB
  fi
  chmod +x "$bin"/*
  status=0
  output=$(env -i PATH="$bin" HOME="$work" "$bash" "$script" 2>&1) || status=$?
  commands=$(cat "$log")
}

# Every package present: nothing to do, whoever runs it, without sudo.
run_case present-user 1000 no ""
[ "$status" -eq 0 ] || fail "exit status $status: $output"
[[ "$output" == *"packages present"* ]] || fail "no 'present' line: $output"
[ -z "$commands" ] || fail "ran: $commands"

# Something missing, not root and no sudo: a clear refusal that names what
# is missing, and nothing run.
run_case missing-user-no-sudo 1000 no "xvfb sox"
[ "$status" -ne 0 ] || fail "exit status 0: $output"
[[ "$output" == *"xvfb sox"* ]] || fail "the missing packages are not named: $output"
[[ "$output" == *"run as root or install sudo"* ]] || fail "no hint on root or sudo: $output"
[ -z "$commands" ] || fail "ran: $commands"

# Something missing, not root, sudo present: the index is refreshed and the
# missing packages (only those) are installed through sudo, without
# questions (the setting must survive sudo's fresh environment).
run_case missing-user-sudo 1000 yes "sox"
[ "$status" -eq 0 ] || fail "exit status $status: $output"
expected="sudo apt-get update -qq (DEBIAN_FRONTEND=noninteractive)
sudo apt-get install -y -qq --no-install-recommends sox (DEBIAN_FRONTEND=noninteractive)"
[ "$commands" = "$expected" ] || fail "ran: $commands"

# Something missing as root: apt-get directly, without sudo (even when it exists).
run_case missing-root 0 yes "cmake"
[ "$status" -eq 0 ] || fail "exit status $status: $output"
expected="apt-get update -qq (DEBIAN_FRONTEND=noninteractive)
apt-get install -y -qq --no-install-recommends cmake (DEBIAN_FRONTEND=noninteractive)"
[ "$commands" = "$expected" ] || fail "ran: $commands"

if [ "$failures" -ne 0 ]; then
  echo "install-deps-test: $failures failed"
  exit 1
fi
echo "install-deps-test: all cases passed"
