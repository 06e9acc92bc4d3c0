#!/usr/bin/env bash
# The plug-in polls the simulated board over loopback TCP for three rounds:
# no hardware, no settings. `make demo` builds first.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
for tool in ventaro-sim ventaro-host libventaro.so; do
  if [ ! -e "$build/$tool" ]; then
    echo "demo: $build/$tool is missing; run make demo" >&2
    exit 1
  fi
done

work="$(mktemp -d)"
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The plug-in finds the site's definition file under ./ini/ of its working
# directory.
cp -r "$root/scripts/demo/ini" "$work/ini"

"$build/ventaro-sim" --tcp 127.0.0.1:0 --scenario "$root/simulator/scenarios/alarms.json" \
  >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 100); do
  [ -s "$work/sim.out" ] && break
  sleep 0.05
done
address="$(head -n 1 "$work/sim.out")"
if [ -z "$address" ]; then
  echo "demo: the simulator did not start" >&2
  cat "$work/sim.err" >&2
  exit 1
fi
echo "demo: simulated board (alarms scenario) on $address"

(cd "$work" && "$build/ventaro-host" --tcp "$address" --rounds 3 --interval 0 --view \
  --trace trace.jsonl --diag diag.txt >views.jsonl)

echo "demo: data view after the last round"
tail -n 1 "$work/views.jsonl" | jq .
echo "demo: alarm calls (CheckThresholdBool) of the trace"
alarms="$(jq -c 'select(.call == "CheckThresholdBool")' "$work/trace.jsonl")"
if [ -n "$alarms" ]; then
  echo "$alarms"
else
  echo "(none)"
fi
