#!/usr/bin/env bash
# The armhf build root: a Debian 11 (bullseye) chroot of this machine's own
# architecture that holds bullseye's GCC 10 cross compiler and bullseye's
# armhf -dev packages (multiarch inside the chroot only, so the machine's
# native -dev packages stay as they are). Built against these, the plug-in
# needs nothing newer than the oldest unit's runtime: glibc 2.31, GCC 10's
# libstdc++, jsoncpp 1.9.4, yaml-cpp 0.6, Boost 1.74. Bullseye has no CLI11
# nor cpp-httplib, so the tools are not built for armhf.
# Made once into the cross cache; prints the root's path.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
need_root "$0" "$@"

packages=(
  crossbuild-essential-armhf cmake ninja-build pkg-config dpkg-dev
  libjsoncpp-dev:armhf libyaml-cpp-dev:armhf libboost-dev:armhf
  libmodbus-dev:armhf libsqlite3-dev:armhf
  libgtest-dev:armhf libgmock-dev:armhf
)
root=$cross_cache/bullseye-armhf
# The stamp: what was asked for and how (this script), so a change to
# either makes the root again.
description=$(printf '%s\n' "bullseye amd64,armhf" "${packages[@]}"
  sha256sum "$0" | cut -d' ' -f1)

lock_root "$root"
if root_is_current "$root" "$description"; then
  echo "$root"
  exit 0
fi

mirror=$(debian_mirror)
rm -rf "$root" "$root.stamp" "$root.partial"
echo "cross: making the bullseye armhf build root from $mirror (a few minutes, once)" >&2
mmdebstrap --variant=minbase --architectures=amd64,armhf \
  --include="$(IFS=,; echo "${packages[*]}")" \
  --aptopt='Acquire::Retries "3"' \
  --customize-hook='rm -rf "$1"/var/cache/apt/archives/*.deb "$1"/var/lib/apt/lists/*_Packages' \
  bullseye "$root.partial" \
  "deb $mirror bullseye main" "deb $mirror bullseye-updates main" >&2
mv "$root.partial" "$root"
mark_root_current "$root" "$description"
echo "$root"
