#!/usr/bin/env bash
# make bench: runs the benchmarks of a Release build and prints every figure
# in one table against its target. Timings are noisy; nothing here is a test.
set -euo pipefail

build=${BUILD:-build-bench}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/ventaro-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "bench: plug-in rounds and data requests (about 30 s)..." >&2
if ! "$build/ventaro_bench" --benchmark_repetitions=7 --benchmark_min_time=0.5 \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/rounds.json" --benchmark_out_format=json 2>"$work/rounds.log"; then
  cat "$work/rounds.log" >&2
  exit 1
fi
echo "bench: memory per device..." >&2
"$build/ventaro_bench_memory" >"$work/figures.txt"
echo "bench: instructions per round under callgrind..." >&2
bash "$here/instruction_counts.sh" "$build" >>"$work/figures.txt"
echo "bench: paced rounds on a 9600-baud pseudo-terminal pair (about 10 s)..." >&2
bash "$here/wire_round.sh" "$build" 12 >>"$work/figures.txt"
echo "bench: a site of 1,000 boards, 50 gateways of 20 on simulators here, 30 rounds at 1 s (about 45 s)..." >&2
bash "$here/site_round.sh" "$build" 50 20 30 >>"$work/figures.txt"

jq -r '.benchmarks[] | select(.aggregate_name == "min")
       | "\(.run_name)_us \(.cpu_time / (if .time_unit == "ns" then 1000 else 1 end))",
         (if .bytes then "\(.run_name)_bytes \(.bytes)" else empty end)' \
  "$work/rounds.json" >>"$work/figures.txt"
jq -r '.context | "cores \(.num_cpus)", "mhz \(.mhz_per_cpu)",
       "compiler \(.compiler | gsub(" "; "_"))", "build_type \(.build_type)"' \
  "$work/rounds.json" >>"$work/figures.txt"
echo "load_average $(cut -d' ' -f1 /proc/loadavg)" >>"$work/figures.txt"

awk -f "$here/table.awk" "$work/figures.txt"
