#!/usr/bin/env bash
# The native packages as a site unpacks them: the .debs built from this
# build, unpacked into a scratch root, and the installed harness polling the
# installed simulator through the installed plug-in for one round, run from
# a folder of its own. Nothing may point back into the build tree. A cross
# build's kit runs the same way through its emulator (no binfmt_misc here).
#   installed_kit_test.sh BUILD_DIR [EMULATOR [EMULATOR_ARG...]]
set -euo pipefail
build=$(cd "$1" && pwd)
shift
emulator=("$@")
scratch=$(mktemp -d)
sim=
cleanup() {
  [[ -n $sim ]] && kill "$sim" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "installed kit: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/dist" >"$scratch/cpack.log" ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
root=$scratch/root
for name in ventaro ventaro-tools; do
  deb=$(ls "$scratch"/dist/${name}_*.deb) || fail "no $name package"
  dpkg -x "$deb" "$root"
done
lib=$root/usr/lib/ventaro

# The plug-in loads into any host: no RPATH. The tools find each other
# through $ORIGIN only. Each grep reads all its input (no -q): one that
# stops at the first match leaves the writer a broken pipe, and with
# pipefail the pipeline fails whichever way the match went.
has() { grep -E "$1" >/dev/null; }
readelf -d "$lib/libventaro.so" | has 'R(UN)?PATH' && fail "libventaro.so has an RPATH"
readelf -d "$lib/ventaro-host" | has 'R(UN)?PATH.*\[\$ORIGIN\]' ||
  fail "ventaro-host: RPATH is not \$ORIGIN"
for file in libventaro.so ventaro-host ventaro-sim libvhost.so; do
  readelf -S "$lib/$file" | has '\.debug_info' && fail "$file is not stripped"
done
strings "$lib/libventaro.so" | has '^ventaro version ' || fail "no version text in libventaro.so"

mkdir "$scratch/run"
cd "$scratch/run"
"${emulator[@]}" "$root/usr/bin/ventaro-sim" --tcp 127.0.0.1:0 \
  --scenario "$root/usr/share/ventaro/scenarios/normal.json" >sim.out 2>sim.err &
sim=$!
# The simulator prints its address once it listens.
for _ in $(seq 100); do
  [[ -s sim.out ]] && break
  kill -0 "$sim" 2>/dev/null || { cat sim.err >&2; fail "simulator ended"; }
  sleep 0.1
done
address=$(head -n 1 sim.out)
[[ -n $address ]] || fail "simulator never listened"

"${emulator[@]}" "$root/usr/bin/ventaro-host" --tcp "$address" --rounds 1 --interval 0 --view \
  >view.json 2>host.err || { cat host.err >&2; fail "harness failed"; }
grep -q "model:ventaro" host.err || fail "the plug-in's diagnostic lines are missing"
# The normal scenario: outdoor sensor readings as set, no alarm raised.
jq -e '.view | .["PM2.5 实测浓度"] == 22 and .["室内最高温度"] == 29.1
       and (.AlertArray | length > 0 and all(. == false))' view.json >/dev/null ||
  { cat view.json >&2; fail "unexpected view"; }
version=$("${emulator[@]}" "$root/usr/bin/ventaro-host" --version)
[[ $version == "ventaro-host "* ]] || fail "ventaro-host --version: $version"
echo "installed kit: one round through $lib, $version"
