#!/usr/bin/env bash
# scripts/abi-report.sh on the built plug-in and on small libraries built
# here, each with one fault the report must fail on. Every run, passed or
# failed, must end in the verdict line.
#   abi_report_test.sh BUILD_DIR CXX
set -euo pipefail
build=$(cd "$1" && pwd)
cxx=$2
here=$(cd "$(dirname "$0")" && pwd)
report=$here/../../scripts/abi-report.sh
fixtures=$here/fixtures
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "abi report test: $*" >&2
  failures=$((failures + 1))
}

verdict='^abi: exports [0-9]+, GLIBC ([0-9]+(\.[0-9]+)+|none), GLIBCXX (3\.4(\.[0-9]+)?|none)$'

# Runs the report; $status, $out and $err hold what it gave.
run_report() {
  status=0
  bash "$report" "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
  out=$(cat "$scratch/out")
  err=$(cat "$scratch/err")
  [[ $(tail -n 1 <<<"$out") =~ $verdict ]] || fail "$*: no verdict line at the end: $(tail -n 1 <<<"$out")"
}

# NAME SOURCE FLAGS...: a shared library from a fixture.
fixture() {
  local name=$1 source=$2
  shift 2
  "$cxx" -shared -fPIC -o "$scratch/$name.so" "$fixtures/$source" "$@"
}

# The built plug-in passes, exports the entry alone, and groups its symbols
# by their outermost namespace: get_ttime takes a Boost time but is the
# host's, QZNSPDevice::Init takes a Json::Value but is the host's.
plugin=$build/libventaro.so
run_report "$plugin"
[[ $status -eq 0 ]] || fail "the built plug-in fails: $err"
[[ $(tail -n 1 <<<"$out") =~ ^abi:\ exports\ 1,\ GLIBC\ [0-9.]+,\ GLIBCXX\ 3\.4\.[0-9]+$ ]] ||
  fail "the plug-in's verdict: $(tail -n 1 <<<"$out")"
group_of() { awk -v name="$1" '/^  [^ ]/ {group = $0} index($0, "    " name) == 1 {print group}' <<<"$out"; }
for symbol in "get_ttime(boost::posix_time::ptime)" "QZNSPDevice::Init(" "SPModbus::SPModbus()"; do
  [[ $(group_of "$symbol") == "  host framework ("* ]] ||
    fail "$symbol is listed under '$(group_of "$symbol")', not the host framework"
done
for pair in "Json::Reader::parse(|jsoncpp" "YAML::LoadFile(|yaml-cpp" "__cxa_throw|C++ runtime" \
  "localtime_r|C library"; do
  symbol=${pair%|*} group=${pair#*|}
  # yaml-cpp linked into the plug-in leaves no yaml-cpp symbol to list.
  [[ $symbol == YAML::* ]] && ! grep -q 'libyaml-cpp' <<<"$out" && continue
  [[ $(group_of "$symbol") == "  $group ("* ]] ||
    fail "$symbol is listed under '$(group_of "$symbol")', not $group"
done
needs=$(tail -n 1 <<<"$out" | sed -E 's/.*GLIBC ([0-9.]+), GLIBCXX ([0-9.]+)$/\1,\2/')

# The floor: the plug-in's own versions are at it, not above it.
run_report --floor "$needs" "$plugin"
[[ $status -eq 0 ]] || fail "versions equal to the floor $needs fail: $err"
run_report --floor 2.2.5,3.4 "$plugin"
[[ $status -ne 0 && $err == *"above the floor"* ]] || fail "a floor below the plug-in's needs passes"

# A library of another architecture than asked for.
run_report --arch armhf "$plugin"
[[ $status -ne 0 && $err == *"not armhf"* ]] || fail "the native plug-in passes as armhf"

# Fixtures: NAME|SOURCE|FLAGS|what the report must say, empty when it must pass.
cases=(
  "entry|entry_only.cpp|-fvisibility=hidden|"
  "extra-export|extra_export.cpp|-fvisibility=hidden|exports provider_count"
  "rpath|entry_only.cpp|-fvisibility=hidden -Wl,--disable-new-dtags,-rpath,/opt/site/lib|the RPATH /opt/site/lib"
  "runpath|entry_only.cpp|-fvisibility=hidden -Wl,--enable-new-dtags,-rpath,/opt/site/lib|the RUNPATH /opt/site/lib"
  "unique|unique_symbol.cpp||unique symbol"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name source flags expected <<<"$row"
  # shellcheck disable=SC2086 # the flags are words
  fixture "$name" "$source" $flags
  run_report "$scratch/$name.so"
  if [[ -z $expected ]]; then
    [[ $status -eq 0 ]] || fail "$name: fails: $err"
  else
    [[ $status -ne 0 && $err == *"$expected"* ]] ||
      fail "$name: status $status, expected a failure saying '$expected': $err"
  fi
done
# With no C++ runtime need the verdict says so rather than leaving it out.
run_report "$scratch/entry.so"
[[ $(tail -n 1 <<<"$out") == *", GLIBCXX none" ]] || fail "entry: $(tail -n 1 <<<"$out")"

# Another architecture, where its compiler is installed: one binutils reads it.
if command -v aarch64-linux-gnu-g++ >/dev/null; then
  aarch64-linux-gnu-g++ -shared -fPIC -fvisibility=hidden -o "$scratch/arm64.so" \
    "$fixtures/entry_only.cpp"
  run_report --arch arm64 "$scratch/arm64.so"
  [[ $status -eq 0 ]] || fail "arm64 entry: $err"
else
  echo "abi report test: no aarch64-linux-gnu-g++, the arm64 library is not tried"
fi

[[ $failures -eq 0 ]] || exit 1
echo "abi report test: the plug-in and the fixtures reported as expected"
