#!/usr/bin/env bash
# The Depends of a cross-built package, from the target's own packages:
# for each library the given binaries need (NEEDED), the package of the
# target architecture that owns it in the root they were linked against,
# at least at the version there. Libraries among the given files are the
# package's own and left out.
#   deb-depends.sh ROOT ARCH TRIPLET READELF FILE...
# ROOT holds var/lib/dpkg: the chroot's, or the sysroot's lists written by
# arm64-root.sh. Prints "pkg (>= version), ...".
set -euo pipefail
root=$1 arch=$2 triplet=$3 readelf=$4
shift 4
admin=$root/var/lib/dpkg

own=()
for file in "$@"; do own+=("$(basename "$file")"); done

owner_of() {
  local soname=$1 pattern list
  # libstdc++.so.6: every character of the name is taken as written.
  pattern="^(/usr)?/lib(/$triplet)?/$(sed 's/[][\\.*^$+?(){}|]/\\&/g' <<<"$soname")\$"
  list=$(grep -lE "$pattern" "$admin"/info/*:"$arch".list | head -n1) ||
    { echo "deb-depends: no $arch package owns $soname" >&2; return 1; }
  basename "$list" ":$arch.list"
}

version_of() {
  awk -v pkg="$1" -v arch="$arch" '
    /^Package:/ { p = $2 } /^Architecture:/ { a = $2 } /^Version:/ { v = $2 }
    /^$/ { p = a = v = "" }
    p == pkg && a == arch && v != "" { print v; exit }' "$admin/status"
}

depends=()
sonames=$(for file in "$@"; do
  "$readelf" -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
done | sort -u)
for soname in $sonames; do
  [[ " ${own[*]} " == *" $soname "* ]] && continue
  package=$(owner_of "$soname")
  version=$(version_of "$package")
  [[ -n $version ]] || { echo "deb-depends: no version of $package:$arch" >&2; exit 1; }
  # The Debian revision stays out: any build of that upstream version will do.
  depends+=("$package (>= ${version%-*})")
done
printf '%s\n' "${depends[@]}" | sort -u | paste -sd, - | sed 's/,/, /g'
