#!/usr/bin/env bash
# Scores the golden structures with both synthetic table sets and compares
# exit status and standard output with the expected rows, each run in one
# thread and in two (QV_SCORER_THREADS).
# Usage: golden_check.sh BUILD_DIR SHARED_DIR [PROGRAM...]
# Exits 77 (skipped) when the shared golden data is not there.
set -u
build=$(cd "$1" && pwd)
golden="$(cd "$2" 2>/dev/null && pwd)/golden"
shift 2
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(calQV calQVSCB4)
if [ ! -f "$golden/expected.tsv" ] || ! command -v python3 >/dev/null; then
  echo "golden data or python3 not available: skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
declare -A tables=(["seed 11 realistic"]="--seed 11" ["seed 12 sparse"]="--seed 12 --mode sparse")
for name in "${!tables[@]}"; do
  mkdir -p "$work/$name"
  # shellcheck disable=SC2086
  python3 "$golden/gen_counts.py" ${tables[$name]} --out "$work/$name" >/dev/null || exit 1
done
checked=0
failed=0
while IFS=$'\t' read -r set structure program status expected; do
  [ "$set" = tables ] && continue
  [[ " ${programs[*]} " == *" $program "* ]] || continue
  for threads in 1 2; do
    got=$(cd "$work/$set" && QV_SCORER_THREADS=$threads "$build/$program" "$golden/structures/$structure" 2>"$work/stderr")
    rc=$?
    checked=$((checked + 1))
    if [ "$rc" != "$status" ] || [ "$got" != "$expected" ]; then
      failed=$((failed + 1))
      echo "MISMATCH $set / $structure / $program / $threads threads: status $rc, output '$got'; expected $status, '$expected'; stderr: $(head -c 300 "$work/stderr")"
    fi
  done
done <"$golden/expected.tsv"
echo "$checked golden runs checked (each row in one thread and in two), $failed mismatched"
[ "$checked" -gt 0 ] && [ "$failed" -eq 0 ]
