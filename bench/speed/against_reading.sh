#!/usr/bin/env bash
# Both scorers against the cat of their own count tables, in both thread
# modes, on a chain of about 300 residues and a 30,000-atom assembly; then
# qv report per model against qv profile of that model, on ten CASP decoys.
# Figures from bench/speed/against_reading.py (medians over RUNS rounds).
#
# Tables: the project's data/. Structures from ../shared/data/, decompressed
# into a temporary folder that is removed at the end.
#
# Usage: bench/speed/against_reading.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-15}
shared="$here/../shared/data"
for tool in calQV calQVSCB4 qv run_timed; do
  [ -x "$build/$tool" ] || { echo "needs $build/$tool: build first"; exit 1; }
done
[ -d "$shared/train" ] || { echo "needs $shared/train"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

gzip -dc "$shared/train/3nrh.pdb.gz" >"$work/3nrh.pdb"
python3 "$here/bench/make_assembly.py" "$shared/train/4asz.pdb.gz" "$work/assembly30k.pdb" 30000
models=()
for f in $(ls "$shared/decoys/casp12/"*.pdb.gz | head -10); do
  name=$(basename "$f" .gz)
  gzip -dc "$f" >"$work/$name"
  models+=("$work/$name")
done
python3 "$here/bench/speed/against_reading.py" "$build" "$here/data" "$runs" \
  "$work/3nrh.pdb" "$work/assembly30k.pdb" --report "${models[@]}"
