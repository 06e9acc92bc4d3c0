#!/usr/bin/env bash
# The demo site with the web console: two boards on one simulated RS-485
# gateway (unit 1 a normal afternoon, unit 2 with alarms), polled every two
# seconds, history kept. Prints the console's address; runs until Ctrl-C.
# `make console` builds first. CONSOLE_ADDR picks the address (default
# 127.0.0.1:8080).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
listen="${CONSOLE_ADDR:-127.0.0.1:8080}"
for tool in ventaro-sim ventaro-host libventaro.so; do
  if [ ! -e "$build/$tool" ]; then
    echo "console: $build/$tool is missing; run make console" >&2
    exit 1
  fi
done

work="$(mktemp -d)"
sim_pid=""
host_pid=""
cleanup() {
  for pid in $host_pid $sim_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 0' INT TERM

mkdir -p "$work/ini"
for id in 1 2; do cp "$root/scripts/demo/ini/1.yaml" "$work/ini/$id.yaml"; done
# The token lets the console take set-points; it stays in the file.
(umask 077 && od -An -N16 -tx1 /dev/urandom | tr -d ' \n' >"$work/token")

"$build/ventaro-sim" --tcp 127.0.0.1:0 --units 1-2 \
  --scenario "1:$root/simulator/scenarios/normal.json" \
  --scenario "2:$root/simulator/scenarios/alarms.json" \
  --step "60:1:19=335" --step "120:1:17=0x0010" \
  >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 100); do
  [ -s "$work/sim.out" ] && break
  sleep 0.05
done
gateway="$(head -n 1 "$work/sim.out")"
if [ -z "$gateway" ]; then
  echo "console: the simulator did not start" >&2
  cat "$work/sim.err" >&2
  exit 1
fi

cat >"$work/site.yaml" <<SITE
history: history.db
lines:
  - name: demo-gateway
    tcp: $gateway
    boards:
      - {unit: 1, data_id: 1, interval: 2}
      - {unit: 2, data_id: 2, interval: 2}
SITE

(cd "$work" && exec "$build/ventaro-host" --site site.yaml --http "$listen" \
  --http-token-file token --allow-writes --alarms --diag diag.txt >out.jsonl 2>host.err) &
host_pid=$!
address=""
for _ in $(seq 200); do
  address="$(sed -n 's/.*console on \(http[^ ]*\).*/\1/p' "$work/host.err" | head -n 1)"
  [ -n "$address" ] && break
  if ! kill -0 "$host_pid" 2>/dev/null; then break; fi
  sleep 0.05
done
if [ -z "$address" ]; then
  echo "console: ventaro-host did not start its console" >&2
  cat "$work/host.err" >&2
  exit 1
fi
echo "console: $address (sign in with the token in $work/token)"
echo "console: two boards on the simulated gateway $gateway; Ctrl-C ends the demo"
wait "$host_pid"
