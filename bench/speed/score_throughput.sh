#!/usr/bin/env bash
# Throughput of qv score on a decoy set against calQVSCB4 run once per model,
# and the CPU that qv score spends per model against the floor of reading the
# tables once (cat qv.dat scb.dat > /dev/null for calQVSCB4's work, all three
# files for both programs). Every command is timed through run_timed (wall
# and CPU of the whole process, all its threads) in alternating rounds; the
# figures are medians over the rounds, ratios the medians of the per-round
# ratios. Uses data/ when it holds the tables, else synthetic ones.
# Usage: bench/speed/score_throughput.sh [BUILD_DIR] [DECOY_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
decoys=$(cd "${2:-$here/../shared/data/decoys/casp12}" && pwd)
runs=${3:-5}
[ -x "$build/run_timed" ] || { echo "needs $build/run_timed: build first"; exit 1; }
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
cat >"$work/each_model.sh" <<EOF
cd "$tables"
for f in "$work"/plain/*.pdb; do "$build/calQVSCB4" "\$f" >/dev/null 2>&1 || true; done
EOF

names=(floor_scb floor_all each_model scb_j1 scb_j2 both_j1 both_j2)
declare -A command=(
  [floor_scb]="cat $tables/qv.dat $tables/scb.dat"
  [floor_all]="cat $tables/qv.dat $tables/scb.dat $tables/data.dat"
  [each_model]="bash $work/each_model.sh"
  [scb_j1]="$build/qv score -q -j 1 --program calQVSCB4 --data $tables $decoys"
  [scb_j2]="$build/qv score -q -j 2 --program calQVSCB4 --data $tables $decoys"
  [both_j1]="$build/qv score -q -j 1 --data $tables $decoys"
  [both_j2]="$build/qv score -q -j 2 --data $tables $decoys"
)
# One "wall cpu" line per round and command, in $work/<name>.
for name in "${names[@]}"; do "$build/run_timed" sh -c "exec ${command[$name]} >/dev/null 2>&1" >/dev/null || true; done
for ((r = 0; r < runs; r++)); do
  for name in "${names[@]}"; do
    "$build/run_timed" sh -c "exec ${command[$name]} >/dev/null 2>&1" | cut -d' ' -f1-2 >>"$work/$name" || true
  done
done

python3 - "$work" "$models" "$decoys" "$tables" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)" <<'EOF'
import statistics, sys
work, models, decoys, tables, cores, load = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6]
def rounds(name):
    return [tuple(map(float, line.split())) for line in open(f"{work}/{name}")]
def med(name, k):
    return statistics.median(r[k] for r in rounds(name))
def ratio(a, b, k, per_model=False):
    scale = 1 / models if per_model else 1
    return statistics.median(x[k] * scale / y[k] for x, y in zip(rounds(a), rounds(b)))
print(f"{models} models of {decoys}, tables from {tables}, {cores} cores, load average {load}")
print(f"floor: cat qv.dat scb.dat {med('floor_scb', 0) * 1e3:.1f} ms wall, {med('floor_scb', 1) * 1e3:.1f} ms CPU; "
      f"all three tables {med('floor_all', 0) * 1e3:.1f} ms wall, {med('floor_all', 1) * 1e3:.1f} ms CPU")
print(f"{'run':<40} {'wall s':>8} {'CPU s':>8} {'structures/s':>13} {'CPU/model over floor':>21}")
for name, label, floor in (("each_model", "calQVSCB4, one process per model", "floor_scb"),
                           ("scb_j1", "qv score -j 1 --program calQVSCB4", "floor_scb"),
                           ("scb_j2", "qv score -j 2 --program calQVSCB4", "floor_scb"),
                           ("both_j1", "qv score -j 1 (both programs)", "floor_all"),
                           ("both_j2", "qv score -j 2 (both programs)", "floor_all")):
    wall, cpu = med(name, 0), med(name, 1)
    print(f"{label:<40} {wall:8.2f} {cpu:8.2f} {models / wall:13.1f} {ratio(name, floor, 1, True):20.2f}x")
print(f"-j 2 over -j 1 (rate): calQVSCB4 {ratio('scb_j1', 'scb_j2', 0):.2f}x, both programs {ratio('both_j1', 'both_j2', 0):.2f}x")
EOF
