#!/usr/bin/env bash
# Configures a build folder with the given cmake flags. The flags are kept in
# a stamp beside the cache; when they differ from the last run the cache is
# dropped and cmake configures afresh, so a flag added, changed or taken away
# reaches a folder that already exists. The objects stay: ninja rebuilds only
# what the new flags touch.
# Usage: configure.sh BUILD_DIR [CMAKE_FLAG...]
set -euo pipefail
dir=$1
shift
stamp=$dir/ventaro-cmake-flags
want=$(printf '%s\n' "$@")
if [ -f "$dir/CMakeCache.txt" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
  exit 0
fi
# The compiler found last time is kept in the versioned folder; a new
# CMAKE_CXX_COMPILER must be looked at again.
rm -rf "$dir/CMakeCache.txt" "$stamp" "$dir"/CMakeFiles/[0-9]*.[0-9]*
cmake -S . -B "$dir" -G Ninja "$@"
printf '%s\n' "$@" >"$stamp"
