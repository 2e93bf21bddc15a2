#!/bin/sh
# Starts the Tamsolet client for the current user. The client reads its data from the folder
# "Data" under its working folder and starts the updater as "./Download" from there, so each user
# gets a folder of their own: $XDG_DATA_HOME/tamsolet (~/.local/share/tamsolet by default) with
# Data/ and Setting/. The programs themselves stay where the package manager put them.
set -eu

# PREFIX/bin/tamsolet finds PREFIX/lib/tamsolet and PREFIX/share/tamsolet from its own place, so
# the same script works in any installation root.
prefix=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd -P)
programs=$prefix/lib/tamsolet
shared=$prefix/share/tamsolet

# The XDG rule: a relative XDG_DATA_HOME is ignored.
case "${XDG_DATA_HOME:-}" in
/*) data_home=$XDG_DATA_HOME ;;
*)
    if [ -z "${HOME:-}" ]; then
        echo "tamsolet: neither HOME nor XDG_DATA_HOME is set" >&2
        exit 1
    fi
    data_home=$HOME/.local/share
    ;;
esac
folder=$data_home/tamsolet

mkdir -p "$folder/Data" "$folder/Setting"
# A key the user already has (or replaced) is theirs: only a missing one is seeded.
if [ -f "$shared/update.pub" ] && [ ! -e "$folder/Setting/update.pub" ]; then
    cp "$shared/update.pub" "$folder/Setting/update.pub"
fi
# Renewed at every start, so that it follows the package if its programs move.
ln -sfn "$programs/Download" "$folder/Download"

cd "$folder"
exec "$programs/tamsolet" "$@"
