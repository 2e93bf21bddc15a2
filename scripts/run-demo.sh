#!/usr/bin/env bash
# One command to see the whole system on one machine. It installs what is missing, builds, and
# installs the client into run/program the way a user gets it. The first time, it also writes the
# demo data set into run/program/Data and the service's content into run/content: the passport and
# help pages, the money-flow lists and an update channel carrying a newer data set, signed with
# demo keys kept in run/keys (outside the content): the root key update.key, whose public half is
# installed as run/program/Setting/update.pub, and the release key release.key, both sealed with
# the passphrase in run/keys/passphrase. It then starts tamso-service on a free loopback port, runs
# the client against it with the money-flow view shown, and stops the service when the client
# exits. Needs a display (X11 or Wayland).
# Usage: scripts/run-demo.sh [client options]
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (DISPLAY/WAYLAND_DISPLAY unset): start this from a desktop session." >&2
  exit 1
fi

bash scripts/install-deps.sh
cmake --preset release >/dev/null
targets=(tamsolet tamso-pack tamso-service)
if grep -q 'add_executable(Download' tools/updater/CMakeLists.txt; then
  targets+=(Download)
fi
cmake --build --preset release --target "${targets[@]}" --parallel "$(nproc)"

program="$root/run/program"
content="$root/run/content"
keys="$root/run/keys"
pack="$program/tamso-pack"
cmake --install build/release --prefix "$program" >/dev/null

# The demo's keys are sealed with a passphrase kept beside them, so the script runs unattended.
passphrase="$keys/passphrase"
mkdir -p "$keys"
if [ ! -f "$passphrase" ]; then
  (umask 077 && head -c 24 /dev/urandom | base64 > "$passphrase")
fi
if [ ! -f "$keys/update.key" ]; then
  "$pack" keygen "$keys/update.key" "$keys/update.pub" --passphrase-file "$passphrase"
fi
cp "$keys/update.pub" "$program/Setting/update.pub"

if [ ! -f "$program/Data/code.dat" ] || [ ! -f "$content/update/manifest.json" ] ||
  [ ! -f "$content/update/keys.json" ]; then
  # The service publishes a newer data set (another seed) than the one installed, so 数据更新 has
  # real work to do; its money-flow lists name the stocks of that set.
  echo "Writing the demo data set into $program/Data and the service content into $content"
  "$pack" demo "$program/Data"
  "$pack" demo "$root/run/published" --seed 8 --service "$content" --update-key "$keys/update.key" \
    --passphrase-file "$passphrase"
fi

# The service on a free loopback port: its first line is the address it listens on.
service_log="$root/run/service.log"
coproc SERVICE { exec "$root/build/release/tools/service/tamso-service" --root "$content" \
  --listen 127.0.0.1:0 2>"$service_log"; }
service_pid=$SERVICE_PID
trap 'kill "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true' EXIT
read -r -t 10 address <&"${SERVICE[0]}" || { echo "tamso-service did not start; see $service_log" >&2; exit 1; }
base="http://$address/KS/SDA/Go.asp?sn=sm"
echo "Service at $base (log: $service_log)"

# Chromium's sandbox cannot run as root; the passport browser then runs without it.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
cd "$program"
"$program/tamsolet" --money-flow --service-url "$base" "$@"
