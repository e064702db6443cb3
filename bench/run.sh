#!/usr/bin/env bash
# End-to-end speed of both scorers beside the floor of merely reading their
# input (cat of the structure and the count tables), on synthetic count tables
# and the golden structures. Prints mean wall time per run in milliseconds.
# Usage: bench/run.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-20}
shared="$here/../shared"
[ -f "$shared/golden/gen_counts.py" ] || { echo "needs ../shared/golden"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$shared/golden/gen_counts.py" --seed 11 --out "$work" >/dev/null

mean_ms() {  # command...: mean wall time of $runs runs, in ms
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < runs; i++)); do "$@" >/dev/null 2>&1 || true; done
  end=$(date +%s%N)
  echo $(((end - start) / runs / 1000000))
}

cd "$work"
printf '%-24s %8s %8s %12s %12s\n' structure atoms floor calQV calQVSCB4
for name in 1ctf.pdb T0860D1.pdb T0889D1.pdb T0912D1.pdb; do
  pdb="$shared/golden/structures/$name"
  atoms=$(grep -c '^ATOM' "$pdb" || true)
  floor_qv=$(mean_ms sh -c "cat '$pdb' data.dat >/dev/null")
  floor_scb=$(mean_ms sh -c "cat '$pdb' qv.dat scb.dat >/dev/null")
  qv=$(mean_ms "$build/calQV" "$pdb")
  scb=$(mean_ms "$build/calQVSCB4" "$pdb")
  printf '%-24s %8s %8s %12s %12s\n' "$name" "$atoms" "$floor_qv/$floor_scb" "$qv" "$scb"
done
echo "floor: cat of structure + data.dat / structure + qv.dat + scb.dat (ms)"
echo "phases: QV_BENCH_STRUCTURE=<pdb> $build/phases_bench, run in $work's tables"
