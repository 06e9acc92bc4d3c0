#!/usr/bin/env bash
# Configures and builds build-ARCH for an ARM unit: the plug-in, the stand-in
# host and the suites that run in-process (the ones that start the tools by
# path cannot start an ARM program here); for arm64 the tools as well.
# Further cmake flags pass through.
#   build.sh ARCH [CMAKE_FLAG...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
need_root "$0" "$@"
arch=$1
shift
build=$(cross_build_dir "$arch")
flags=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/$arch.cmake"
  -DVENTARO_BUILD_BENCH=OFF -DVENTARO_BUILD_FUZZ=OFF)
case $arch in
  armhf)
    # The build root sees the checkout but not its git: the version's
    # describe text is taken here.
    flags+=(-DVENTARO_BUILD_TOOLS=OFF
      "-DVENTARO_GIT_DESCRIBE=$(cmake -DSOURCE_DIR="$PWD" -P cmake/git-describe.cmake)")
    ;;
  arm64) flags+=("-DVENTARO_SYSROOT=$("$here/arm64-root.sh")") ;;
esac
cross_run "$arch" bash scripts/configure.sh "$build" "${flags[@]}" "$@"
cross_run "$arch" cmake --build "$build" -j "${JOBS:-$(nproc)}"
