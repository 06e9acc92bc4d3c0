#!/usr/bin/env bash
# An unpacked sysroot has no dpkg database. This writes the little of one
# that deb-depends.sh reads, from the .debs just unpacked: each package's
# file list (info/PKG:ARCH.list) and a status entry with its architecture
# and version, marked unpacked (nothing was configured).
#   record-packages.sh ROOT
set -euo pipefail
root=$1
admin=$root/var/lib/dpkg
mkdir -p "$admin/info"
for deb in "$root"/var/cache/apt/archives/*.deb; do
  package=$(dpkg-deb -f "$deb" Package)
  arch=$(dpkg-deb -f "$deb" Architecture)
  dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^/*$' \
    >"$admin/info/$package:$arch.list"
  printf 'Package: %s\nStatus: install ok unpacked\nArchitecture: %s\nVersion: %s\n\n' \
    "$package" "$arch" "$(dpkg-deb -f "$deb" Version)" >>"$admin/status"
done
