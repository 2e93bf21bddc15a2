#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks it: lintian, then an install into a
# clean root, where it runs the launcher, the tools, the service with a health check on
# 127.0.0.1, and checks the desktop entry, the AppStream metainfo, the man pages and the systemd
# unit; last it removes the package again. The clean root is one of:
#   --chroot   a Debian 12 chroot made by debootstrap from Debian's archive, in which
#              `apt-get install ./tamsolet_*.deb` brings the dependencies (about 5 minutes);
#   (default)  a fresh, empty folder installed into with `dpkg --root`: the package's files and
#              nothing else, its programs run on this machine's libraries, and apt only checks
#              that the dependencies resolve.
# Usage: scripts/check-package.sh [--chroot] [preset]   (release by default; after scripts/test.sh)
# Needs root (or sudo) for dpkg and the chroot.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=folder
if [ "${1:-}" = "--chroot" ]; then
  mode=chroot
  shift
fi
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
# Errors and warnings fail the check; the informational tags are listed for the log.
lintian --display-info --fail-on error,warning "$deb" || fail "lintian reported errors or warnings"

work=$(mktemp -d)
root="$work/root"
service_pid=
client_pid=
xvfb_pid=
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null
  [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  if mountpoint -q "$root/proc" 2>/dev/null; then
    "${sudo_cmd[@]}" umount "$root/proc"
  fi
  "${sudo_cmd[@]}" rm -rf "$work"
}
trap cleanup EXIT

# in_root PROGRAM [NAME=VALUE]... ARGUMENTS...: runs PROGRAM, a path inside the root, with a bare
# environment plus the NAME=VALUE pairs given.
# scratch: a folder for the checks' files, as the root's programs see it (scratch_host: as seen
# from here).
if [ "$mode" = chroot ]; then
  step "debootstrap: a Debian 12 chroot in $root"
  "${sudo_cmd[@]}" debootstrap --variant=minbase bookworm "$root" \
    "${DEBIAN_MIRROR:-http://deb.debian.org/debian}" >"$work/debootstrap.log" 2>&1 ||
    {
      tail -20 "$work/debootstrap.log"
      exit 1
    }
  # The same suites as this machine, so the versions dpkg-shlibdeps saw are there.
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    "${sudo_cmd[@]}" cp /etc/apt/sources.list.d/debian.sources "$root/etc/apt/sources.list.d/"
    "${sudo_cmd[@]}" rm -f "$root/etc/apt/sources.list"
  fi
  "${sudo_cmd[@]}" mount -t proc proc "$root/proc"
  "${sudo_cmd[@]}" cp "$deb" "$root/tmp/"
  step "apt-get install ./$(basename "$deb") in the chroot"
  "${sudo_cmd[@]}" chroot "$root" sh -c "apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      ./tmp/$(basename "$deb") >/dev/null" || fail "apt-get install in the chroot failed"
  runner=("${sudo_cmd[@]}" chroot "$root")
  program_prefix=
  scratch=/tmp/check
  root_prefix=
else
  step "dependencies resolvable from Debian"
  if ! apt-get install --simulate --quiet=2 "$deb" >/dev/null 2>&1; then
    "${sudo_cmd[@]}" apt-get update -qq
    apt-get install --simulate --quiet=2 "$deb" >/dev/null ||
      fail "the package's dependencies cannot be installed"
  fi
  step "dpkg --root $root -i $(basename "$deb")"
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
  touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
  # The root holds no other package, so every dependency is missing there by design.
  "${sudo_cmd[@]}" dpkg --root="$root" --force-depends --install "$deb" 2>&1 |
    grep -v "depends on\|dependency problems\|^ *Package .* is not installed" || true
  runner=()
  program_prefix=$root
  scratch=$work/scratch
  root_prefix=$(cd "$root" && pwd -P)
fi
in_root() {
  local program=$1
  shift
  local environment=()
  while [[ "${1:-}" == *=* && "${1:-}" != -* ]]; do
    environment+=("$1")
    shift
  done
  "${runner[@]}" env -i PATH=/usr/bin:/bin "${environment[@]}" "$program_prefix$program" "$@"
}
scratch_host=$root$scratch
[ "$mode" = chroot ] || scratch_host=$scratch
"${sudo_cmd[@]}" mkdir -p "$scratch_host"
"${sudo_cmd[@]}" chmod 777 "$scratch_host"

dpkg --root="$root" --status tamsolet | grep -q "^Status: install ok installed" ||
  fail "the package is not installed"
for file in usr/bin/tamsolet usr/bin/tamso-pack usr/bin/tamso-service usr/lib/tamsolet/tamsolet \
  usr/lib/tamsolet/Download usr/lib/tamsolet/package-managed \
  usr/share/applications/tamsolet.desktop usr/share/icons/hicolor/scalable/apps/tamsolet.svg \
  lib/systemd/system/tamso-service.service usr/share/doc/tamsolet/copyright; do
  [ -e "$root/$file" ] || fail "/$file not installed"
done

step "tamsolet --help (the launcher)"
if in_root /usr/bin/tamsolet HOME="$scratch/home" --help >"$work/help.txt"; then
  grep -q -- "--service-url" "$work/help.txt" || fail "tamsolet --help does not list --service-url"
else
  fail "tamsolet --help failed"
fi
folder="$scratch_host/home/.local/share/tamsolet"
[ -d "$folder/Data" ] && [ -d "$folder/Setting" ] || fail "the launcher made no $folder/Data and Setting"
[ "$(readlink "$folder/Download")" = "$root_prefix/usr/lib/tamsolet/Download" ] ||
  fail "the launcher did not link the updater into $folder"
if [ -e "$root/usr/share/tamsolet/update.pub" ]; then
  cmp -s "$root/usr/share/tamsolet/update.pub" "$folder/Setting/update.pub" ||
    fail "the launcher did not seed Setting/update.pub"
fi

step "man pages: clean, and naming every option of --help"
declare -A help_program=(
  [tamsolet]=/usr/lib/tamsolet/tamsolet
  [Download]=/usr/lib/tamsolet/Download
  [tamso-pack]=/usr/bin/tamso-pack
  [tamso-service]=/usr/bin/tamso-service
)
for page in "${!help_program[@]}"; do
  manual="$root/usr/share/man/man1/$page.1.gz"
  if [ ! -f "$manual" ]; then
    fail "no man page $page(1)"
    continue
  fi
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$manual" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page(1): $warnings"
  usage=$(in_root "${help_program[$page]}" QT_QPA_PLATFORM=offscreen --help 2>&1) ||
    fail "$page --help failed"
  text=$(zcat "$manual" | sed 's/\\-/-/g')
  for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$usage" | sort -u); do
    grep -q -- "$option" <<<"$text" || fail "$page(1) does not describe $option"
  done
done

step "tamso-service --check against the installed service on 127.0.0.1"
in_root /usr/bin/tamso-pack demo "$scratch/data" --funds 40 --service "$scratch/content" >/dev/null ||
  fail "tamso-pack demo failed"
# Started as in_root does, but not through the function: a function in the background runs in a
# subshell, and $! would name that subshell instead of the service it must stop.
"${runner[@]}" env -i PATH=/usr/bin:/bin "$program_prefix/usr/bin/tamso-service" \
  --root "$scratch/content" --listen 127.0.0.1:0 >"$work/service.out" 2>"$work/service.log" &
service_pid=$!
for _ in $(seq 100); do
  [ -s "$work/service.out" ] && break
  sleep 0.1
done
address=$(head -n 1 "$work/service.out")
address=${address#http://}
if [ -z "$address" ]; then
  fail "tamso-service printed no address"
  cat "$work/service.log" >&2
else
  in_root /usr/bin/tamso-service --check "http://$address/healthz" || fail "--check of /healthz failed"
  in_root /usr/bin/tamso-service --check "http://$address/KS/SDA/Go.asp?sn=sm&a=login" ||
    fail "--check of the passport page failed"
  if in_root /usr/bin/tamso-service --check "http://$address/no-such-page"; then
    fail "--check passed on a missing page"
  fi
fi
kill "$service_pid" 2>/dev/null || true
wait "$service_pid" 2>/dev/null || true
service_pid=

step "first run of a user without data: --demo-data fills 排行榜 (Xvfb, user nobody)"
if [ "$mode" = folder ]; then
  # The user reads the clean root's programs and writes only their own folder.
  chmod 755 "$work"
  display=
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      display=:$n
      break
    fi
  done
  Xvfb "$display" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
  done
  mkdir -p "$scratch/user"
  chmod 777 "$scratch/user"
  setpriv --reuid=65534 --regid=65534 --clear-groups env -i PATH=/usr/bin:/bin \
    HOME="$scratch/user" DISPLAY="$display" QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="tamso.ui.info=true" \
    QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu" \
    "$program_prefix/usr/bin/tamsolet" --demo-data >"$work/firstrun.log" 2>&1 &
  client_pid=$!
  for _ in $(seq 1200); do
    grep -q "ranking list filled: [1-9]" "$work/firstrun.log" && break
    kill -0 "$client_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "ranking list filled: [1-9]" "$work/firstrun.log" || {
    fail "the first run with --demo-data did not fill 排行榜"
    tail -20 "$work/firstrun.log" >&2
  }
  user_folder="$scratch/user/.local/share/tamsolet"
  [ -f "$user_folder/Data/code.dat" ] && [ -f "$user_folder/Data/smphb.mem" ] ||
    fail "the demo data set is not in the user's folder"
  [ -f "$user_folder/Setting/demo.data" ] || fail "the demo data are not marked as such"
  kill "$client_pid" 2>/dev/null || true
  wait "$client_pid" 2>/dev/null || true
  client_pid=
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
else
  echo "(folder mode only)"
fi

step "desktop-file-validate"
# Its hints and warnings count too: a clean entry gives no output.
if ! report=$(desktop-file-validate "$root/usr/share/applications/tamsolet.desktop" 2>&1) ||
  [ -n "$report" ]; then
  fail "desktop-file-validate: $report"
fi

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

step "dpkg --purge tamsolet"
installed_files=$(dpkg --root="$root" --listfiles tamsolet)
"${sudo_cmd[@]}" dpkg --root="$root" --purge tamsolet >/dev/null
for file in $installed_files; do
  [ -d "$root$file" ] || [ ! -e "$root$file" ] || fail "$file left after purge"
done

if [ "$failures" -ne 0 ]; then
  echo "check-package: $failures failure(s)" >&2
  exit 1
fi
echo "check-package: $(basename "$deb") passed"
