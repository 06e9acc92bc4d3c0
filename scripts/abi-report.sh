#!/usr/bin/env bash
# What a built plug-in asks of the process that loads it: the libraries it
# names (NEEDED), the highest symbol versions it needs of the C library and
# the C++ runtime, and every undefined symbol, demangled and grouped by who
# provides it. It fails on what would break the plug-in in a site host: an
# export beyond get_providers (the host could bind to it, and an unloaded
# copy would leave it behind), a unique symbol (the dynamic linker then never
# unloads the library), an RPATH or RUNPATH (its libraries are the host's),
# and versions above the floor of the target's site units.
# The last line is always the verdict:
#   abi: exports N, GLIBC x.y, GLIBCXX 3.4.z
# ("none" for a version the library needs nothing of).
#   usage: abi-report.sh [--arch armhf|arm64] [--floor GLIBC,GLIBCXX] LIBRARY
# readelf reads an ELF file of any machine, so one binutils serves every
# architecture; READELF and CXXFILT name others.
set -euo pipefail
readelf=${READELF:-readelf}
cxxfilt=${CXXFILT:-c++filt}

# The machine readelf names for each cross architecture, and the floor of
# its site units: the armhf units run Debian 11 (glibc 2.31, the C++ runtime
# of GCC 10).
declare -A machine_of=([armhf]=ARM [arm64]=AArch64)
declare -A floor_of=([armhf]=2.31,3.4.28)

usage() {
  echo "usage: abi-report.sh [--arch armhf|arm64] [--floor GLIBC,GLIBCXX] LIBRARY" >&2
  exit 2
}

arch=
floor=
while [[ $# -gt 1 ]]; do
  case $1 in
    --arch) arch=$2 ;;
    --floor) floor=$2 ;;
    *) usage ;;
  esac
  shift 2
done
[[ $# -eq 1 ]] || usage
lib=$1
if [[ -n $arch && -z ${machine_of[$arch]+set} ]]; then
  echo "abi-report: unknown architecture '$arch' (armhf or arm64)" >&2
  exit 2
fi
[[ -z $floor && -n $arch ]] && floor=${floor_of[$arch]:-}
if [[ -n $floor && ! $floor =~ ^[0-9.]+,[0-9.]+$ ]]; then
  echo "abi-report: --floor takes GLIBC,GLIBCXX versions, e.g. 2.31,3.4.28" >&2
  exit 2
fi
if [[ ! -f $lib ]]; then
  echo "abi-report: $lib: no such file${arch:+ (build the $arch plug-in first)}" >&2
  exit 2
fi

problems=()
problem() {
  problems+=("$1")
  echo "abi-report: $lib: $1" >&2
}

header=$("$readelf" -h "$lib") || exit 2
machine=$(awk -F': *' '/^ *Machine:/ {print $2}' <<<"$header")
class=$(awk -F': *' '/^ *Class:/ {print $2}' <<<"$header")
echo "library: $lib ($class, $machine)"
if [[ -n $arch && $machine != "${machine_of[$arch]}" ]]; then
  problem "built for $machine, not $arch"
fi

dynamic=$("$readelf" -dW "$lib")
needed=$(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic" | paste -sd ' ')
echo "needed: ${needed:-none}"
while read -r kind path; do
  [[ -n $kind ]] && problem "has the $kind $path: its libraries are to be the host process's"
done < <(sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\1 \2/p' <<<"$dynamic")

# Version names the library needs, from .gnu.version_r.
versions=$("$readelf" -VW "$lib" | sed -n 's/.*Name: \([A-Z]*_[0-9.]*\) .*/\1/p')
highest() {
  { grep "^$1_" <<<"$versions" || true; } | sed "s/^$1_//" | sort -V | tail -n 1
}
glibc=$(highest GLIBC)
glibcxx=$(highest GLIBCXX)
cxxabi=$(highest CXXABI)
gcc=$(highest GCC)
echo "highest versions needed: GLIBC ${glibc:-none}, GLIBCXX ${glibcxx:-none}," \
  "CXXABI ${cxxabi:-none}, GCC ${gcc:-none}"

# Above the floor when the need is the higher of the two.
above() { [[ -n $1 && $1 != "$2" && $(printf '%s\n%s\n' "$1" "$2" | sort -V | tail -n 1) == "$1" ]]; }
if [[ -n $floor ]]; then
  floor_glibc=${floor%,*}
  floor_glibcxx=${floor#*,}
  echo "floor: GLIBC $floor_glibc, GLIBCXX $floor_glibcxx"
  above "$glibc" "$floor_glibc" && problem "needs GLIBC $glibc, above the floor $floor_glibc"
  above "$glibcxx" "$floor_glibcxx" && problem "needs GLIBCXX $glibcxx, above the floor $floor_glibcxx"
fi

# The dynamic symbols as "bind index name[@version]" (index UND: undefined).
symbols=$("$readelf" --dyn-syms -W "$lib" | awk '$1 ~ /^[0-9]+:$/ && NF >= 8 {print $5, $7, $8}')
exports=$(awk '$2 != "UND" && $1 != "LOCAL" {print $3}' <<<"$symbols" | sed 's/@.*//')
unique=$(awk '$2 != "UND" && $1 == "UNIQUE" {print $3}' <<<"$symbols" | sed 's/@.*//')
export_count=$(grep -c . <<<"$exports" || true)
echo "exports ($export_count): $(paste -sd ' ' <<<"$exports")"
while read -r name; do
  [[ -n $name && $name != get_providers ]] && problem "exports $name ($("$cxxfilt" "$name"))"
done <<<"$exports"
while read -r name; do
  [[ -n $name ]] && problem "defines the unique symbol $name ($("$cxxfilt" "$name")): it could never be unloaded"
done <<<"$unique"

# Who provides an undefined symbol: the C library and the C++ runtime by
# the version it binds to, the libraries the host shares with the plug-in by
# the outermost namespace of the mangled name (a parameter's namespace does
# not count), and the host framework everything else. Each comes out as
# "group<TAB>name<TAB>version", demangled, then sorted under its heading.
groups=("host framework" jsoncpp yaml-cpp Boost "C++ runtime" "C library")
undefined=$(awk -v OFS='\t' '
  function group(name) {
    if (name ~ /@GLIBC_/) return 6
    if (name ~ /@(GLIBCXX|CXXABI|GCC)_/ || name ~ /^_ZN?K?St/) return 5
    if (name ~ /^_Z(T[VITS]|GV)?N[rVKRO]*4Json/) return 2
    if (name ~ /^_Z(T[VITS]|GV)?N[rVKRO]*4YAML/) return 3
    if (name ~ /^_Z(T[VITS]|GV)?N[rVKRO]*5boost/) return 4
    return 1
  }
  $2 == "UND" && $1 == "GLOBAL" && $3 != "" {
    split($3, part, "@")
    print group($3), part[1], part[2]
  }' <<<"$symbols" | "$cxxfilt" | sort -t$'\t' -k1,1n -k2,2)
echo "undefined symbols the host process must provide ($(grep -c . <<<"$undefined" || true)):"
for g in "${!groups[@]}"; do
  awk -F'\t' -v g=$((g + 1)) -v title="${groups[$g]}" '
    $1 == g { lines = lines "    " $2 ($3 != "" ? "  [" $3 "]" : "") "\n"; n++ }
    END { printf "  %s (%d):\n%s", title, n, lines }' <<<"$undefined"
done
# Weak references need not be provided at all.
weak=$(awk '$2 == "UND" && $1 == "WEAK" {sub(/@.*/, "", $3); print $3}' <<<"$symbols" | sort)
echo "weak references, bound only when present: $(paste -sd ' ' <<<"${weak:-none}")"

echo "abi: exports $export_count, GLIBC ${glibc:-none}, GLIBCXX ${glibcxx:-none}"
[[ ${#problems[@]} -eq 0 ]]
