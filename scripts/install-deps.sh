#!/usr/bin/env bash
# Installs the Debian 12 packages Tamsolet needs to build, test and run.
# Idempotent: packages already installed are skipped, and apt is only asked when something is missing.
# With --fuzz it installs only what the fuzz preset adds: clang and its libFuzzer runtime.
# With --package it installs only what building and checking the Debian package adds
# (scripts/check-package.sh): dpkg-shlibdeps, lintian, desktop-file-validate, appstreamcli and
# systemd-analyze, and debootstrap for its --chroot mode.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-declarative-dev libqt6opengl6-dev
  qt6-translations-l10n
  libsqlite3-dev zlib1g-dev libcurl4-openssl-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libxcb1-dev libgl-dev libsodium-dev
  xvfb xdotool imagemagick fonts-noto-cjk
  libcpp-httplib-dev nginx wrk
)
if [ "${1:-}" = "--fuzz" ]; then
  packages=(clang libclang-rt-14-dev)
elif [ "${1:-}" = "--package" ]; then
  packages=(dpkg-dev lintian desktop-file-utils appstream systemd debootstrap)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
