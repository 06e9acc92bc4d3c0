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

# Standard output carries both the data views (--view) and the alarm lines
# (--alarms); the alarm lines are the ones with an "event" member.
(cd "$work" && "$build/ventaro-host" --tcp "$address" --rounds 3 --interval 0 --view --alarms \
  --history history.db --diag diag.txt >out.jsonl)

echo "demo: data view after the last round"
jq -c 'select((type == "object" and has("event")) | not)' "$work/out.jsonl" | tail -n 1 | jq .
echo "demo: alarms raised (--alarms)"
raised="$(jq -c 'select(.event == "raise")' "$work/out.jsonl")"
if [ -n "$raised" ]; then
  echo "$raised"
else
  echo "(none)"
fi
