#!/usr/bin/env bash
# Runs every libFuzzer target of fuzz/ at once for a bounded time, each from
# its committed seeds and regression inputs plus a working corpus of its own
# under the build folder. Prints one line per target; on a finding, the
# target's log tail and where its input was saved. Closes with a count of
# targets passed and failed, and exits non-zero if any target found something.
#   usage: run-fuzzers.sh BUILD_DIR SECONDS
set -uo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "$1")
seconds=$2
fuzz=$(realpath fuzz)
work="$build/fuzz-work"

mapfile -t targets < <(find "$fuzz/corpus" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
declare -A pids
for t in "${targets[@]}"; do
  rm -rf "$work/$t/artifacts"
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  extra=()
  [ -f "$fuzz/dicts/$t.dict" ] && extra+=(-dict="$fuzz/dicts/$t.dict")
  [ -d "$fuzz/regressions/$t" ] && extra+=("$fuzz/regressions/$t")
  "$build/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/$t/artifacts/" \
    "$work/$t/corpus" "$fuzz/corpus/$t" "${extra[@]}" >"$work/$t/log" 2>&1 &
  pids[$t]=$!
done

failed=0
passed=0
for t in "${targets[@]}"; do
  wait "${pids[$t]}"
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t/log")
  if [ "$rc" -eq 0 ]; then
    passed=$((passed + 1))
    echo "fuzz $t: ok, ${runs:-?} runs in ${seconds}s"
  else
    failed=$((failed + 1))
    echo "fuzz $t: FAILED (exit $rc)"
    tail -n 40 "$work/$t/log"
    ls "$work/$t/artifacts"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
