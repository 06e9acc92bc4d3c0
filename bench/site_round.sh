#!/usr/bin/env bash
# A whole site in one harness: LINES gateways of UNITS boards each on
# simulators on this machine (loopback TCP), every board at a 1-second
# interval for ROUNDS rounds. Prints "name value" lines: rounds completed and
# planned, the lag of round starts behind their schedule, the process's CPU
# per board-round and that of the single-board harness measured in the same
# run, and resident memory per board above a site of one board.
set -euo pipefail

build=${1:?usage: site_round.sh BUILD_DIR [LINES UNITS ROUNDS]}
lines=${2:-50}
units=${3:-20}
rounds=${4:-30}

here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d "${TMPDIR:-/tmp}/ventaro-site-XXXXXX")
# Every board as a site configures it: mode 1 with the shipped definition
# file, found under ./ini/ of the host's working directory.
cp "$here/../examples/settings-mode1.json" "$dir/mode1.json"
mkdir "$dir/ini"
cp "$here/../examples/ini/ventaro.yaml" "$dir/ini/"
build=$(cd "$build" && pwd)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT

# Line 0 is the single board's own, apart from the site's.
for l in $(seq 0 "$lines"); do
  "$build/ventaro-sim" --tcp 127.0.0.1:0 --units "1-$units" >"$dir/sim$l.out" 2>"$dir/sim$l.err" &
  pids+=($!)
done
for l in $(seq 0 "$lines"); do
  for _ in $(seq 100); do
    [ -s "$dir/sim$l.out" ] && break
    sleep 0.05
  done
  if [ ! -s "$dir/sim$l.out" ]; then
    cat "$dir/sim$l.err" >&2
    exit 1
  fi
done

# site FILE LINES UNITS INTERVAL
site() {
  {
    echo "lines:"
    for l in $(seq "$2"); do
      echo "  - name: gw$l"
      echo "    tcp: $(head -n 1 "$dir/sim$l.out")"
      echo "    boards:"
      for u in $(seq "$3"); do
        echo "      - {unit: $u, data_id: $(((l - 1) * $3 + u)), settings: mode1.json, interval: $4}"
      done
    done
  } >"$1"
}

# Field N of the harness's summary line that starts with PREFIX.
summary() {
  grep "^$2" "$1" | tail -n 1 | awk -v n="$3" '{ print $n }'
}

site "$dir/site.yaml" "$lines" "$units" 1
site "$dir/one.yaml" 1 1 1

# CPU per round past start-up, of the single-board harness and of the site:
# a run of ROUNDS rounds less a run of one, over the rounds between. The
# single board runs at the same 1-second interval as the site's boards, at
# the same time as the site: a board that waits between its rounds, as every
# board of a site does, wakes with colder caches than one polled back to back.
TIMEFORMAT="%U %S"
cpu_of() {  # cpu_of COMMAND...: user + system seconds of the command
  { time "$@" >/dev/null 2>/dev/null; } 2>&1 | awk '{ print $1 + $2 }'
}
cd "$dir"
single=("$build/ventaro-host" --tcp "$(head -n 1 "$dir/sim0.out")" --settings mode1.json
  --diag /dev/null)
single_one=$(cpu_of "${single[@]}" --rounds 1 --interval 0)
cpu_of "${single[@]}" --rounds "$rounds" --interval 1 >"$dir/single.cpu" &
single_pid=$!
pids+=($single_pid)

# A site of one board: the process's own resident floor.
"$build/ventaro-host" --site "$dir/one.yaml" --rounds 3 --diag /dev/null >/dev/null 2>"$dir/one.err"
echo "site_one_rss_kb $(summary "$dir/one.err" "ventaro-host: process:" 8)"

"$build/ventaro-host" --site "$dir/site.yaml" --rounds 1 --diag /dev/null >/dev/null \
  2>"$dir/site1.err"
"$build/ventaro-host" --site "$dir/site.yaml" --rounds "$rounds" --diag /dev/null \
  >/dev/null 2>"$dir/site.err"
wait "$single_pid"
echo "site_single_cpu_per_round_us $(awk -v one="$single_one" -v r="$rounds" \
  '{ printf "%.1f", ($1 - one) * 1e6 / (r - 1) }' "$dir/single.cpu")"
echo "site_start_cpu_s $(summary "$dir/site1.err" "ventaro-host: process:" 4)"
s=$(grep "^ventaro-host: site:" "$dir/site.err")
# ventaro-host: site: 1000 boards on 50 lines: rounds N completed of M planned, F failed;
#   start lag median A ms, p99 B ms
echo "site_boards $(echo "$s" | awk '{ print $3 }')"
echo "site_lines $(echo "$s" | awk '{ print $6 }')"
echo "site_rounds_completed $(echo "$s" | awk '{ print $9 }')"
echo "site_rounds_planned $(echo "$s" | awk '{ print $12 }')"
echo "site_rounds_failed $(echo "$s" | awk '{ print $14 }')"
echo "site_lag_median_ms $(echo "$s" | awk '{ print $19 }')"
echo "site_lag_p99_ms $(echo "$s" | awk '{ print $22 }')"
echo "site_cpu_s $(summary "$dir/site.err" "ventaro-host: process:" 4)"
echo "site_rss_kb $(summary "$dir/site.err" "ventaro-host: process:" 8)"
echo "site_seconds $(grep "^ventaro-host: line gw1 " "$dir/site.err" | awk '{ print $(NF-1) }')"
