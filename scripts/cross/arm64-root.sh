#!/usr/bin/env bash
# The arm64 sysroot: Debian 12's arm64 -dev packages and what they depend on,
# unpacked into a folder (dpkg -x, nothing configured, no arm64 code run).
# The machine's own aarch64-linux-gnu-g++ compiles against it; qemu-aarch64
# runs the results with it as its -L prefix. The tools are built too: Debian
# 12 has CLI11 and cpp-httplib.
# Made once into the cross cache; prints the sysroot's path.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
need_root "$0" "$@"

packages=(
  libjsoncpp-dev libyaml-cpp-dev libboost-dev
  libmodbus-dev libsqlite3-dev
  libgtest-dev libgmock-dev
  libcli11-dev libcpp-httplib-dev
)
root=$cross_cache/bookworm-arm64
# The stamp: what was asked for and how (this script), so a change to
# either makes the root again.
description=$(printf '%s\n' "bookworm arm64 extract" "${packages[@]}"
  sha256sum "$0" "$here/record-packages.sh" | cut -d' ' -f1)

lock_root "$root"
if root_is_current "$root" "$description"; then
  echo "$root"
  exit 0
fi

mirror=$(debian_mirror)
rm -rf "$root" "$root.stamp" "$root.partial"
echo "cross: unpacking the bookworm arm64 sysroot from $mirror (once)" >&2
mmdebstrap --variant=extract --architectures=arm64 \
  --include="$(IFS=,; echo "${packages[*]}")" \
  --aptopt='Acquire::Retries "3"' \
  --skip=cleanup/apt/cache \
  bookworm "$root.partial" \
  "deb $mirror bookworm main" "deb $mirror bookworm-updates main" >&2
# The unpacked .debs say which package owns which file.
bash "$here/record-packages.sh" "$root.partial"
rm -f "$root.partial"/var/cache/apt/archives/*.deb
# Absolute links (libfoo.so -> /lib/...) would point into this machine's own
# root; made relative they stay inside the sysroot.
find "$root.partial" -type l -lname '/*' -print0 |
  while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$root.partial$target")" "$link"
  done
mv "$root.partial" "$root"
mark_root_current "$root" "$description"
echo "$root"
