#!/usr/bin/env bash
# Instructions per round under callgrind, from ventaro_bench_instructions.
# Prints "name value" lines.
set -euo pipefail

build=${1:?usage: instruction_counts.sh BUILD_DIR}
out=$(mktemp -d "${TMPDIR:-/tmp}/ventaro-callgrind-XXXXXX")
trap 'rm -rf "$out"' EXIT

if ! valgrind --tool=callgrind --callgrind-out-file="$out/counts" \
  "$build/ventaro_bench_instructions" >"$out/stdout" 2>"$out/stderr"; then
  cat "$out/stderr" >&2
  exit 1
fi
times=$(awk '$1 == "times" { print $2 }' "$out/stdout")
# "  12,345,678 (12.34%)  bench/instructions.cpp:(anonymous namespace)::CountedRoundsMode1(...) [...]"
callgrind_annotate --inclusive=yes "$out/counts" 2>/dev/null | awk -v times="$times" '
  match($0, /Counted[A-Za-z0-9]+\(/) {
    name = substr($0, RSTART + 7, RLENGTH - 8)
    count = $1
    gsub(",", "", count)
    if (!(name in seen)) printf "instructions_%s %.0f\n", name, count / times
    seen[name] = 1
  }'
