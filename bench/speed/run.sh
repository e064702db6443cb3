#!/usr/bin/env bash
# The speed benchmark, in one run: the whole-run wall and CPU time and peak
# memory of both scorers on structures of about 100, 300 and 1,000 residues
# and on a 30,000-atom assembly, each against the floor of reading its own
# count files (qv.dat and scb.dat for calQVSCB4, data.dat for calQV), then the
# time of each phase (bench/speed/phases_bench.cpp) on the same structures.
#
# Count tables: the project's data/*.dat when all three are there, otherwise
# synthetic ones (../shared/golden/gen_counts.py --seed 11). Structures come
# from ../shared/data/train/, decompressed into a temporary folder that is
# removed at the end; nothing is written into the project.
#
# Usage: bench/speed/run.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-15}
shared="$here/../shared"
train="$shared/data/train"
[ -d "$train" ] || { echo "needs $train"; exit 1; }
for program in calQV calQVSCB4; do
  [ -x "$build/$program" ] || { echo "needs $build/$program: build first"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ -f "$here/data/qv.dat" ] && [ -f "$here/data/scb.dat" ] && [ -f "$here/data/data.dat" ]; then
  cp "$here/data/qv.dat" "$here/data/scb.dat" "$here/data/data.dat" "$work/"
  echo "count tables: the project's data/"
else
  [ -f "$shared/golden/gen_counts.py" ] || { echo "needs data/*.dat or ../shared/golden/gen_counts.py"; exit 1; }
  python3 "$shared/golden/gen_counts.py" --seed 11 --out "$work" >/dev/null
  echo "count tables: synthetic (gen_counts.py --seed 11)"
fi

# About 100, 300 and 1,000 residues: single entries of the training set, all
# atoms at full occupancy. The assembly: 13 copies of a 289-residue chain.
for id in 2nml 3nrh 5vip; do
  gzip -dc "$train/$id.pdb.gz" >"$work/$id.pdb"
done
python3 "$here/bench/speed/make_assembly.py" "$train/4asz.pdb.gz" "$work/assembly30k.pdb" 30000

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
cd "$work"
python3 "$here/bench/speed/time_runs.py" "$build" "$runs" 2nml.pdb 3nrh.pdb 5vip.pdb assembly30k.pdb

echo
if [ -x "$build/phases_bench" ]; then
  echo "phases of a calQVSCB4 run (bench/speed/phases_bench.cpp; qv.dat, scb.dat):"
  "$build/phases_bench" 2nml.pdb 3nrh.pdb 5vip.pdb assembly30k.pdb 2>&1 | grep -v '^\*\*\*WARNING'
else
  echo "phases: not built (needs Google Benchmark, libbenchmark-dev)"
fi
