#!/usr/bin/env bash
# Installs the Debian 12 packages Tamsolet needs. Idempotent: packages already installed are
# skipped, and apt is only asked when something is missing.
#   (no option)  what building, testing and running the demo need (scripts/test.sh, run-demo.sh;
#                the X11 tests start an Xvfb of their own, the service tests compare with nginx,
#                the painting tests draw Chinese texts with the CJK fonts)
#   --tools      what the developer tools add: Google Benchmark (the bench preset), wrk and curl
#                (scripts/loadtest.sh), openbox, xdotool and ImageMagick (looking at the client)
#   --fuzz       only what the fuzz preset adds: clang and its libFuzzer runtime
#   --package    only what building and checking the Debian package adds (check-package.sh):
#                dpkg-shlibdeps, lintian, desktop-file-validate, appstreamcli, systemd-analyze,
#                and debootstrap for its --chroot mode
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-declarative-dev libqt6opengl6-dev
  qt6-translations-l10n
  libsqlite3-dev zlib1g-dev libcurl4-openssl-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev
  libxcb1-dev libgl-dev libsodium-dev libcpp-httplib-dev libboost-dev libicu-dev
  xvfb nginx fonts-noto-cjk
)
case "${1:-}" in
  "") ;;
  --tools) packages+=(libbenchmark-dev wrk curl openbox xdotool imagemagick) ;;
  --fuzz) packages=(clang libclang-rt-14-dev) ;;
  --package) packages=(dpkg-dev lintian desktop-file-utils appstream systemd debootstrap) ;;
  *)
    echo "usage: $0 [--tools | --fuzz | --package]" >&2
    exit 2
    ;;
esac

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
# Without a sync after every unpacked file, unpacking the ~400 packages of a fresh machine takes
# about half the time. Only packages being added are written; after a crash mid-way apt is run again
# either way (dpkg --configure -a), as for any interrupted installation.
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
  -o Dpkg::Options::=--force-unsafe-io "${missing[@]}"
