#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the tools and the
# benchmarks need. Does nothing when every package is already present.
# Usage: install-deps.sh [cross]
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libjsoncpp-dev libyaml-cpp-dev
  libboost-dev libboost-date-time-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libmodbus-dev libsqlite3-dev libcli11-dev
  socat jq clang libclang-rt-dev valgrind python3
  clang-format-14 clang-tidy-14
  tmux aha fonts-wqy-microhei
  libcpp-httplib-dev libjs-chart.js
  chromium chromium-driver python3-selenium prometheus
)
# With "cross": what the ARM cross builds need here besides (their target
# libraries come in build roots of their own, see scripts/cross/).
if [ "${1:-}" = cross ]; then
  packages+=(mmdebstrap qemu-user-static g++-aarch64-linux-gnu)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
