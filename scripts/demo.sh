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
sim_pids=()
cleanup() {
  for pid in "${sim_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${sim_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The plug-in finds the site's definition file under ./ini/ of its working
# directory.
cp -r "$root/scripts/demo/ini" "$work/ini"

"$build/ventaro-sim" --tcp 127.0.0.1:0 --scenario "$root/simulator/scenarios/alarms.json" \
  >"$work/sim.out" 2>"$work/sim.err" &
sim_pids+=($!)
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
jq -c 'select(has("view")) | .view' "$work/out.jsonl" | tail -n 1 | jq .
echo "demo: alarms raised (--alarms)"
raised="$(jq -c 'select(.event == "raise")' "$work/out.jsonl")"
if [ -n "$raised" ]; then
  echo "$raised"
else
  echo "(none)"
fi

# The example site: a gateway with three boards (units 1 to 3, the first one,
# in mode 1 with the example definition file, in alarm) and a second gateway
# with one board, each line on its own thread, every board its own device.
cp "$root/examples/ini/ventaro.yaml" "$work/ini/"
site="$root/examples/site/site.yaml"
start_gateway() {  # start_gateway NAME ADDRESS SIM-ARGS...
  local name=$1 address=$2
  shift 2
  "$build/ventaro-sim" --tcp "$address" "$@" >"$work/$name.out" 2>"$work/$name.err" &
  sim_pids+=($!)
  for _ in $(seq 100); do
    [ -s "$work/$name.out" ] && return 0
    sleep 0.05
  done
  echo "demo: the simulator for $name did not start on $address" >&2
  cat "$work/$name.err" >&2
  exit 1
}
start_gateway gateway-a 127.0.0.1:15020 --units 1-3 \
  --scenario "1:$root/simulator/scenarios/alarms.json" --set 2:19=215 --set 3:19=-52
start_gateway gateway-b 127.0.0.1:15021 --set 19=312
echo
echo "demo: the example site ($site) against two simulated gateways"
(cd "$work" && "$build/ventaro-host" --site "$site" --rounds 2 --view --alarms \
  --history site.db --diag site-diag.txt >site.jsonl 2>site.err)
echo "demo: each board's last view: data id, line, outdoor temperature, running state"
jq -r 'select(has("view")) | [.data_id, .line, .view["室外温度"], .view["运行状态"]] | @tsv' \
  "$work/site.jsonl" | sort -n | awk -F'\t' '{ last[$1] = $0 } END { for (k in last) print last[k] }' |
  sort -n | column -t -s "$(printf '\t')"
echo "demo: alarms raised on the site"
raised="$(jq -c 'select(.event == "raise") | {data_id: .data_id, line: .line, label: .label}' \
  "$work/site.jsonl")"
if [ -n "$raised" ]; then
  echo "$raised"
else
  echo "(none)"
fi
echo "demo: the site's summary"
grep -E "^ventaro-host: (site:|line |process:|history: [0-9])" "$work/site.err"
