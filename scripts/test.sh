#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Usage: scripts/test.sh [preset]
# (presets: release (default), debug, asan).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"

bash scripts/install-deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset" --parallel "$(nproc)"
# Most tests spend their time waiting on timers, local servers and child processes, so twice as
# many run at once as there are cores.
ctest --preset "$preset" --parallel "$(($(nproc) * 2))"
