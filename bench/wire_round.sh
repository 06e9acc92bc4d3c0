#!/usr/bin/env bash
# The paced poll round: ventaro-host polls ventaro-sim --pace over a socat
# pseudo-terminal pair at 9600 baud. Prints "name value" lines: the round
# times the harness measured, in seconds.
set -euo pipefail

build=${1:?usage: wire_round.sh BUILD_DIR [ROUNDS]}
rounds=${2:-12}
baud=9600
# The figure is the line's timing, not the machine's load: where allowed, the
# three programs run at a real-time priority, so that other work does not
# delay their wake-ups.
rt=""
realtime=0
if chrt -f 10 true 2>/dev/null; then
  rt="chrt -f 10"
  realtime=1
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/ventaro-wire-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT

wait_for() {  # wait_for TEST... : up to 5 s
  for _ in $(seq 100); do
    if "$@"; then return 0; fi
    sleep 0.05
  done
  echo "wire_round: gave up waiting for: $*" >&2
  return 1
}

$rt socat -d -d "pty,raw,echo=0,link=$dir/board" "pty,raw,echo=0,link=$dir/host" \
  2>"$dir/socat.err" &
pids+=($!)
wait_for test -e "$dir/board" -a -e "$dir/host"

$rt "$build/ventaro-sim" --rtu "$dir/board" --baud "$baud" --pace >"$dir/sim.out" 2>"$dir/sim.err" &
pids+=($!)
if ! wait_for test -s "$dir/sim.out"; then
  cat "$dir/sim.err" >&2
  exit 1
fi

$rt "$build/ventaro-host" --rtu "$dir/host" --baud "$baud" --rounds "$rounds" --interval 0 \
  --diag /dev/null 2>"$dir/host.err"

# "ventaro-host: round 3: 0.641 s, completed"
awk -v realtime="$realtime" '
  / round [0-9]+: .* s, / {
    n++
    t[n] = $4
    if ($0 ~ /completed$/) done++
  }
  END {
    if (n == 0) { print "wire_round: the harness reported no rounds" > "/dev/stderr"; exit 1 }
    # insertion sort, n is small
    for (i = 2; i <= n; i++) { v = t[i]; for (j = i - 1; j > 0 && t[j] > v; j--) t[j + 1] = t[j]; t[j + 1] = v }
    median = n % 2 ? t[(n + 1) / 2] : (t[n / 2] + t[n / 2 + 1]) / 2
    printf "wire_realtime %d\n", realtime
    printf "wire_rounds %d\nwire_completed %d\nwire_round_min_s %.3f\nwire_round_median_s %.4f\nwire_round_max_s %.3f\n", n, done, t[1], median, t[n]
  }' "$dir/host.err"
