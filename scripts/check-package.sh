#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks it: lintian, its dependencies against
# Debian's archive, then an install with `dpkg --root` into a fresh, empty folder (a clean root:
# the package's files and nothing else, so its programs run there on this machine's libraries),
# where it runs the launcher, the tools, the service with a health check on 127.0.0.1, and checks
# the desktop entry, the AppStream metainfo, the man pages and the systemd unit; last it removes
# the package again.
# Usage: scripts/check-package.sh [preset]   (release by default; run after scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
build="build/$preset"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
step() {
  echo "== $*"
}

bash scripts/install-deps.sh --package
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target tamsolet Download tamso-pack tamso-service \
  --parallel "$(nproc)"

step "cpack -G DEB"
rm -f "$build"/tamsolet_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/tamsolet_*.deb)
deb=$(realpath "$deb")
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "tamsolet_${version}_${arch}.deb" ] || fail "package named $(basename "$deb")"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'

step "lintian"
# Errors fail the check; warnings are printed for the release notes to answer.
lintian --info --fail-on error "$deb" || fail "lintian reported errors"

step "dependencies resolvable from Debian"
if ! apt-get install --simulate --quiet=2 "$deb" >/dev/null 2>&1; then
  "${sudo_cmd[@]}" apt-get update -qq
  apt-get install --simulate --quiet=2 "$deb" >/dev/null || fail "the package's dependencies cannot be installed"
fi

work=$(mktemp -d)
service_pid=
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
root="$work/root"

step "dpkg --root $root -i $(basename "$deb")"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# The root holds no other package, so every dependency is missing there by design.
"${sudo_cmd[@]}" dpkg --root="$root" --force-depends --install "$deb" 2>&1 |
  grep -v "depends on\|dependency problems\|^ *Package .* is not installed" || true
dpkg --root="$root" --status tamsolet | grep -q "^Status: install ok installed" ||
  fail "dpkg did not install the package"
for file in usr/bin/tamsolet usr/bin/tamso-pack usr/bin/tamso-service usr/lib/tamsolet/tamsolet \
  usr/lib/tamsolet/Download usr/lib/tamsolet/package-managed \
  usr/share/applications/tamsolet.desktop usr/share/icons/hicolor/scalable/apps/tamsolet.svg \
  lib/systemd/system/tamso-service.service usr/share/doc/tamsolet/copyright; do
  [ -e "$root/$file" ] || fail "/$file not installed"
done

step "tamsolet --help (the launcher)"
home="$work/home"
if env -i PATH=/usr/bin:/bin HOME="$home" "$root/usr/bin/tamsolet" --help >"$work/help.txt"; then
  grep -q -- "--service-url" "$work/help.txt" || fail "tamsolet --help does not list --service-url"
else
  fail "tamsolet --help failed"
fi
folder="$home/.local/share/tamsolet"
[ -d "$folder/Data" ] && [ -d "$folder/Setting" ] || fail "the launcher made no $folder/Data and Setting"
[ "$(readlink -f "$folder/Download")" = "$(readlink -f "$root/usr/lib/tamsolet/Download")" ] ||
  fail "the launcher did not link the updater into $folder"
if [ -e "$root/usr/share/tamsolet/update.pub" ]; then
  cmp -s "$root/usr/share/tamsolet/update.pub" "$folder/Setting/update.pub" ||
    fail "the launcher did not seed Setting/update.pub"
fi

step "man pages: clean, and naming every option of --help"
man_text() { zcat "$root/usr/share/man/man1/$1.1.gz" | sed 's/\\-/-/g'; }
declare -A help_command=(
  [tamsolet]="$root/usr/lib/tamsolet/tamsolet --help"
  [Download]="$root/usr/lib/tamsolet/Download --help"
  [tamso-pack]="$root/usr/bin/tamso-pack --help"
  [tamso-service]="$root/usr/bin/tamso-service --help"
)
for page in "${!help_command[@]}"; do
  manual="$root/usr/share/man/man1/$page.1.gz"
  [ -f "$manual" ] || {
    fail "no man page $page(1)"
    continue
  }
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$manual" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page(1): $warnings"
  usage=$(QT_QPA_PLATFORM=offscreen ${help_command[$page]} 2>&1) || fail "$page --help failed"
  for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$usage" | sort -u); do
    man_text "$page" | grep -q -- "$option" || fail "$page(1) does not describe $option"
  done
done

step "tamso-service --check against the installed service on 127.0.0.1"
"$root/usr/bin/tamso-pack" demo "$work/data" --funds 40 --service "$work/content" >/dev/null ||
  fail "tamso-pack demo failed"
"$root/usr/bin/tamso-service" --root "$work/content" --listen 127.0.0.1:0 \
  >"$work/service.out" 2>"$work/service.log" &
service_pid=$!
for _ in $(seq 100); do
  [ -s "$work/service.out" ] && break
  sleep 0.1
done
address=$(head -n 1 "$work/service.out")
address=${address#http://}
if [ -z "$address" ]; then
  fail "tamso-service printed no address"
else
  "$root/usr/bin/tamso-service" --check "http://$address/healthz" || fail "--check of /healthz failed"
  "$root/usr/bin/tamso-service" --check "http://$address/KS/SDA/Go.asp?sn=sm&a=login" ||
    fail "--check of the passport page failed"
  if "$root/usr/bin/tamso-service" --check "http://$address/no-such-page"; then
    fail "--check passed on a missing page"
  fi
fi
kill "$service_pid"
wait "$service_pid" 2>/dev/null || true
service_pid=

step "desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/tamsolet.desktop" || fail "desktop-file-validate"

step "appstreamcli validate"
for metainfo in "$root"/usr/share/metainfo/*.metainfo.xml; do
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $(basename "$metainfo")"
done

step "systemd-analyze verify"
# The unit names its program by its installed path; the copy checked here names the clean root's
# program instead, and the man page it cites is checked above.
unit="$root/lib/systemd/system/tamso-service.service"
mkdir -p "$work/unit"
sed "s|/usr/bin/tamso-service|$root/usr/bin/tamso-service|" "$unit" >"$work/unit/tamso-service.service"
systemd-analyze verify --man=no "$work/unit/tamso-service.service" || fail "systemd-analyze verify"
grep -q "^Documentation=man:tamso-service(1)$" "$unit" || fail "the unit cites no man page"

step "dpkg --root $root --purge tamsolet"
"${sudo_cmd[@]}" dpkg --root="$root" --purge tamsolet >/dev/null
left=$(find "$root" -mindepth 1 -not -path "$root/var/lib/dpkg*" -not -type d)
[ -z "$left" ] || fail "files left after purge: $left"

if [ "$failures" -ne 0 ]; then
  echo "check-package: $failures failure(s)" >&2
  exit 1
fi
echo "check-package: $(basename "$deb") passed"
