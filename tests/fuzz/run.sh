#!/usr/bin/env bash
# Builds the fuzz harnesses (clang, ASan, UBSan) and runs each for SECONDS on
# a scratch copy of its seed corpus, as many at a time as there are CPUs;
# fails on any crash, leak, sanitizer report or slow input. Prints the
# executions of every harness.
# Usage: tests/fuzz/run.sh [SECONDS] [HARNESS...]
# QV_FUZZ_LOG=file appends "harness executions" lines to that file;
# QV_FUZZ_KEEP=dir keeps the grown corpora there between sessions.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-60}
shift || true
build="$root/build-fuzz"
CXX=${QV_FUZZ_CXX:-clang++-14} cmake -S "$root" -B "$build" -DQV_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 >/dev/null

# Longest input per harness: a line, a structure file or count-line region
# of a couple of kilobytes, or some tens of atoms (two runs of the pruned
# sums and more) reach every path; longer inputs only run slower.
max_len() {
  case "$1" in
    field_scanner) echo 512 ;;
    pair_sum | block_pairs | neighbour_grid) echo 1024 ;;
    *) echo 2048 ;;
  esac
}

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for source in "$here"/*_fuzz.cpp; do
    name=$(basename "$source" .cpp)
    harnesses+=("${name%_fuzz}")
  done
fi

# Each input is run alone, so a small quarantine still catches a use after
# free within it, and fresh memory at every input no longer dominates.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# One harness; its report goes to $scratch/$name.report, its status to the exit.
run_harness() {
  local name=$1 corpus="$scratch/$1" log="$scratch/$1.log" status=0 runs
  mkdir -p "$corpus" "$scratch/artifacts-$name"
  cp "$here/corpus/$name"/* "$corpus"/
  if [ -n "${QV_FUZZ_KEEP:-}" ] && [ -d "$QV_FUZZ_KEEP/$name" ]; then cp -n "$QV_FUZZ_KEEP/$name"/* "$corpus"/ 2>/dev/null || true; fi
  "$build/tests/fuzz/${name}_fuzz" "$corpus" -max_total_time="$seconds" -max_len="$(max_len "$name")" \
    -timeout=25 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$scratch/artifacts-$name/" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  {
    echo "$name: ${runs:-?} executions, exit status $status"
    if [ "$status" -ne 0 ]; then
      grep -E "ERROR|SUMMARY|runtime error|Test unit written" "$log" | head -20 || true
      for artifact in "$scratch/artifacts-$name"/*; do
        [ -e "$artifact" ] || continue
        echo "--- $(basename "$artifact") (base64):"
        base64 -w 0 "$artifact" | head -c 20000
        echo
      done
    fi
  } >"$scratch/$name.report"
  [ -n "${QV_FUZZ_LOG:-}" ] && echo "$name ${runs:-0} $(date -u +%FT%TZ) status=$status" >>"$QV_FUZZ_LOG"
  if [ -n "${QV_FUZZ_KEEP:-}" ]; then mkdir -p "$QV_FUZZ_KEEP/$name" && cp -n "$corpus"/* "$QV_FUZZ_KEEP/$name"/ 2>/dev/null || true; fi
  return "$status"
}

# As many harnesses at a time as there are CPUs, each for the whole SECONDS
# on a CPU of its own.
slots=$(nproc)
failed=0
declare -A running=()
wait_one() {
  local pid status=0
  wait -n -p pid "${!running[@]}" || status=$?
  [ "$status" -eq 0 ] || failed=1
  cat "$scratch/${running[$pid]}.report"
  unset "running[$pid]"
}
for name in "${harnesses[@]}"; do
  while [ ${#running[@]} -ge "$slots" ]; do wait_one; done
  run_harness "$name" &
  running[$!]=$name
done
while [ ${#running[@]} -gt 0 ]; do wait_one; done
exit "$failed"
