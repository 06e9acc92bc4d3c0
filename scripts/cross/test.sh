#!/usr/bin/env bash
# Runs every suite of build-ARCH under qemu-user: ctest starts each test
# program (and its listing of test cases) through the toolchain's emulator.
#   test.sh ARCH
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
need_root "$0" "$@"
arch=$1
build=$(cross_build_dir "$arch")
# The build root's ctest (bullseye, CMake 3.18) has no --test-dir.
cross_run "$arch" env -C "$build" ctest --output-on-failure -j "${JOBS:-$(nproc)}" -LE soak
