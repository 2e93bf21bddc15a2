#!/bin/sh
# Runs the package's launcher (argument 1) from a throw-away installation root whose client is a
# stand-in that records where and how it was started, and checks the user's folder it made.
set -u
launcher=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# An installation root like the package's: /usr/bin/tamsolet and /usr/lib/tamsolet/.
make_root() {
    root=$1
    mkdir -p "$root/usr/bin" "$root/usr/lib/tamsolet"
    cp "$launcher" "$root/usr/bin/tamsolet"
    chmod 755 "$root/usr/bin/tamsolet"
    cat >"$root/usr/lib/tamsolet/tamsolet" <<'CLIENT'
#!/bin/sh
pwd >"$RECORD"
for argument in "$@"; do echo "arg:$argument" >>"$RECORD"; done
exit "${CLIENT_STATUS:-0}"
CLIENT
    printf '#!/bin/sh\n' >"$root/usr/lib/tamsolet/Download"
    chmod 755 "$root/usr/lib/tamsolet/tamsolet" "$root/usr/lib/tamsolet/Download"
}

# run ROOT ENV... : runs the root's launcher with the given environment only, arguments fixed.
run() {
    root=$1
    shift
    env -i PATH=/usr/bin:/bin RECORD="$work/record" "$@" \
        "$root/usr/bin/tamsolet" --money-flow "two words"
}

# check_folder FOLDER ROOT: the client started in FOLDER, arguments intact, folders made.
check_folder() {
    folder=$1
    root=$2
    [ "$(sed -n 1p "$work/record")" = "$folder" ] || fail "client started in $(sed -n 1p "$work/record"), not $folder"
    [ "$(sed -n 2p "$work/record")" = "arg:--money-flow" ] || fail "first argument lost"
    [ "$(sed -n 3p "$work/record")" = "arg:two words" ] || fail "second argument split or lost"
    [ -d "$folder/Data" ] || fail "no Data folder in $folder"
    [ -d "$folder/Setting" ] || fail "no Setting folder in $folder"
    [ "$(readlink -f "$folder/Download")" = "$(readlink -f "$root/usr/lib/tamsolet/Download")" ] ||
        fail "$folder/Download does not lead to the package's updater"
}

packaged=$work/packaged
make_root "$packaged"
mkdir -p "$packaged/usr/share/tamsolet"
echo "PACKAGEKEY=" >"$packaged/usr/share/tamsolet/update.pub"

# XDG_DATA_HOME wins over HOME; the package's key is seeded.
run "$packaged" HOME="$work/home" XDG_DATA_HOME="$work/xdg" || fail "launcher failed with XDG_DATA_HOME"
check_folder "$work/xdg/tamsolet" "$packaged"
[ "$(cat "$work/xdg/tamsolet/Setting/update.pub" 2>/dev/null)" = "PACKAGEKEY=" ] ||
    fail "update.pub not seeded from the package"
[ ! -e "$work/home/.local/share/tamsolet" ] || fail "folder made under HOME although XDG_DATA_HOME is set"

# Without XDG_DATA_HOME, and with a relative one (which the XDG rule ignores): under HOME.
for xdg in "" "relative/data"; do
    rm -rf "$work/home"
    run "$packaged" HOME="$work/home" XDG_DATA_HOME="$xdg" || fail "launcher failed with XDG_DATA_HOME='$xdg'"
    check_folder "$work/home/.local/share/tamsolet" "$packaged"
done

# A key the user already has is kept; a stale file named Download is replaced by the link.
echo "USERKEY=" >"$work/home/.local/share/tamsolet/Setting/update.pub"
rm -f "$work/home/.local/share/tamsolet/Download"
echo stale >"$work/home/.local/share/tamsolet/Download"
run "$packaged" HOME="$work/home" || fail "launcher failed on an existing folder"
check_folder "$work/home/.local/share/tamsolet" "$packaged"
[ "$(cat "$work/home/.local/share/tamsolet/Setting/update.pub")" = "USERKEY=" ] ||
    fail "the user's own update.pub was overwritten"

# A package without a key seeds none; started through a link elsewhere on PATH it still finds
# its programs; the client's exit status comes back.
bare=$work/bare
make_root "$bare"
mkdir -p "$work/elsewhere"
ln -s "$bare/usr/bin/tamsolet" "$work/elsewhere/tamsolet"
env -i PATH=/usr/bin:/bin RECORD="$work/record" HOME="$work/home2" CLIENT_STATUS=3 \
    "$work/elsewhere/tamsolet" --money-flow "two words"
status=$?
[ "$status" -eq 3 ] || fail "exit status $status instead of the client's 3"
check_folder "$work/home2/.local/share/tamsolet" "$bare"
[ ! -e "$work/home2/.local/share/tamsolet/Setting/update.pub" ] || fail "update.pub made from nothing"

# Neither HOME nor XDG_DATA_HOME: a clear error, the client not started.
rm -f "$work/record"
if env -i PATH=/usr/bin:/bin RECORD="$work/record" "$bare/usr/bin/tamsolet" 2>"$work/error"; then
    fail "launcher succeeded without HOME"
fi
grep -q "HOME" "$work/error" || fail "no message naming HOME"
[ ! -e "$work/record" ] || fail "client started without a folder"

[ "$failures" -eq 0 ] && echo "launcher: all checks passed"
exit "$failures"
