#!/usr/bin/env bash
# Throughput of qv score on a decoy set against calQVSCB4 run once per model:
# structures per second for calQVSCB4 (one process a model, on plain PDB
# copies), qv score -j 1 and qv score -j 2 (on the gzip files as they are),
# best of a few runs each. Uses data/ when it holds the tables, else
# synthetic ones.
# Usage: bench/score_throughput.sh [BUILD_DIR] [DECOY_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
decoys=$(cd "${2:-$here/../shared/data/decoys/casp12}" && pwd)
runs=${3:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tables="$here/data"
if [ ! -f "$tables/data.dat" ] || [ ! -f "$tables/qv.dat" ] || [ ! -f "$tables/scb.dat" ]; then
  tables="$work/tables"
  python3 "$here/../shared/golden/gen_counts.py" --seed 11 --out "$tables" >/dev/null
fi
mkdir -p "$work/plain"
models=0
for f in "$decoys"/*.pdb.gz; do
  gzip -dc "$f" >"$work/plain/$(basename "$f" .gz)"
  models=$((models + 1))
done

seconds() {  # command...: best wall time of $runs runs, in seconds
  local best="" start end t
  for ((r = 0; r < runs; r++)); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    t=$((end - start))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "scale=3; $best / 1000000000" | bc
}

each_model() {
  cd "$tables"
  for f in "$work"/plain/*.pdb; do "$build/calQVSCB4" "$f"; done
}

scorer=$(seconds each_model)
one=$(seconds "$build/qv" score -q -j 1 --data "$tables" "$decoys")
two=$(seconds "$build/qv" score -q -j 2 --data "$tables" "$decoys")
scb_only=$(seconds "$build/qv" score -q -j 2 --program calQVSCB4 --data "$tables" "$decoys")
rate() { echo "scale=1; $models / $1" | bc; }
echo "$models models of $decoys, tables from $tables, $(nproc) cores"
printf '%-40s %8s s %10s structures/s\n' "calQVSCB4, one process per model" "$scorer" "$(rate "$scorer")"
printf '%-40s %8s s %10s structures/s\n' "qv score -j 1 (both programs)" "$one" "$(rate "$one")"
printf '%-40s %8s s %10s structures/s\n' "qv score -j 2 (both programs)" "$two" "$(rate "$two")"
printf '%-40s %8s s %10s structures/s\n' "qv score -j 2 --program calQVSCB4" "$scb_only" "$(rate "$scb_only")"
echo "qv -j 2 over calQVSCB4 per model: $(echo "scale=2; $scorer / $two" | bc)x;" \
  "-j 2 over -j 1: $(echo "scale=2; $one / $two" | bc)x"
