#!/usr/bin/env bash
# One command to see the client: installs what is missing, builds the release preset, writes the
# demo data set into run/Data the first time, and starts the client in run/ (its data folder is
# "Data" under the current directory). Needs a display (X11 or Wayland).
# Usage: scripts/run-demo.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (DISPLAY/WAYLAND_DISPLAY unset): start this from a desktop session." >&2
  exit 1
fi

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target tamsolet tamso-pack --parallel "$(nproc)"

mkdir -p run
if [ ! -f run/Data/code.dat ]; then
  echo "Writing the demo data set into run/Data"
  "$root/build/release/tools/pack/tamso-pack" demo run/Data
fi

# Chromium's sandbox cannot run as root; the passport browser then runs without it.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
cd run
exec "$root/build/release/src/app/tamsolet" --money-flow "$@"
