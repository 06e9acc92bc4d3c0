#!/usr/bin/env bash
# Writes the .deb and .tar.gz of each component of build-ARCH to dist/.
#   package.sh ARCH
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
need_root "$0" "$@"
arch=$1
build=$(cross_build_dir "$arch")
cross_run "$arch" env -C "$build" cpack -B "$PWD/dist"
rm -rf dist/_CPack_Packages
