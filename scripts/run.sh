#!/usr/bin/env bash
# Builds DrovaExt (release, no sanitizers) and runs the desktop application beside a simulated drive,
# with the drive's port already chosen on the connection page: press Connect.
#
#   scripts/run.sh               the language follows the user's locale
#   LANGCODE=4 scripts/run.sh    Chinese (9: English)
#
# The build goes to build/ (DROVAEXT_RUN_BUILD names another folder). The settings file
# build/bin/Init/EnvSetting.ini is written from res/Init/EnvSetting.ini each run, with the current-loop
# test offered. The simulated drive has every optional page and trigger sampling (feature bits 7). The
# simulator ends when the application does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${DROVAEXT_RUN_BUILD:-$root/build}
bin=$build/bin

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display: DISPLAY and WAYLAND_DISPLAY are both empty, and DrovaExt is a desktop program." >&2
  echo "run.sh: run it in a desktop session, or over ssh -X; drovaext-cli works without a display." >&2
  exit 1
fi
if [ -n "${LANGCODE:-}" ] && ! [[ $LANGCODE =~ ^[0-9]+$ ]]; then
  echo "run.sh: LANGCODE must be a number (4: Chinese, 9: English), not '$LANGCODE'" >&2
  exit 2
fi

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDROVAEXT_SANITIZE=OFF
cmake --build "$build" --target drovaext drovaext-sim

# The example settings, with the chosen language or, without LANGCODE, none (the locale decides), and
# every test of the run-test page offered (TorqueMode on).
mkdir -p "$bin/Init"
if [ -n "${LANGCODE:-}" ]; then
  language="s/^LangCode=.*/LangCode=$LANGCODE/"
else
  language="/^LangCode=/d"
fi
sed -E -e "$language" -e "s/^TorqueMode=.*/TorqueMode=true/" "$root/res/Init/EnvSetting.ini" >"$bin/Init/EnvSetting.ini"

# The simulator runs as a coprocess: its stdin stays open (EOF would end it) and its first line names
# the port it published.
coproc SIM { exec "$bin/drovaext-sim" --publish --features 7; }
sim_pid=$SIM_PID
trap 'kill -TERM "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null || true' EXIT
if ! read -r -t 10 word port <&"${SIM[0]}" || [ "$word" != PORT ]; then
  echo "run.sh: the simulated drive did not start" >&2
  exit 1
fi
echo "run.sh: simulated drive on $port"

"$bin/drovaext" --port "$port"
