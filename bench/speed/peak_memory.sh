#!/usr/bin/env bash
# Peak memory and wall time of both scorers on synthetic structures of
# growing size, to show memory growing linearly with the atom count (the
# count tables are a fixed share). Every run is measured by run_timed, as
# the other speed benchmarks measure theirs.
# Usage: bench/speed/peak_memory.sh [BUILD_DIR] [ATOMS...]   (default 125000 250000 500000 1000000)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(125000 250000 500000 1000000)
[ -x "$build/run_timed" ] || { echo "needs $build/run_timed: build first"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Count tables with a count in every cell, so every pair scores.
python3 - <<'PY'
with open("data.dat", "w") as f:
    for b in range(31):
        f.write("bin %d\n" % b)
        for j in range(1, 159):
            f.write("".join("%10d" % (1 + (3 * k + 5 * j + b) % 11) for k in range(1, 159)) + "\n")
        f.write("end\n")
with open("scb.dat", "w") as f:
    for x in range(2704):
        f.write("bin %d\n" % x)
        for j in range(20):
            f.write("".join("%10d" % (1 + (3 * k + 5 * j + x) % 11) for k in range(20)) + "\n")
        f.write("\n")
PY
cp data.dat qv.dat

# Seven-atom VAL residues on a cubic lattice of 2.6 A (about the density of
# heavy atoms in a protein), visited as a chain would run through space.
structure() {
  python3 - "$1" <<'PY'
import sys
n = int(sys.argv[1])
side = round(n ** (1 / 3) + 0.5)
names = ["N", "CA", "C", "O", "CB", "CG1", "CG2"]
out = sys.stdout
for i in range(n):
    layer, row, col = i // (side * side), (i // side) % side, i % side
    if (row + layer) % 2:
        col = side - 1 - col
    out.write("ATOM  %5d  %-3s VAL A%4d    %8.3f%8.3f%8.3f  1.00 20.00\n"
              % (i % 100000, names[i % 7], (i // 7) % 9999 + 1, 2.6 * col, 2.6 * row, 2.6 * layer))
PY
}

measure() {  # program structure: "peak_MB seconds"
  # run_timed prints "wall cpu peak_kB" after the program's own line.
  "$build/run_timed" "$build/$1" "$2" >time.txt 2>err.txt || { cat err.txt >&2; return 1; }
  read -r wall _ kb < <(tail -1 time.txt)
  printf '%d %.2f\n' "$((kb / 1024))" "$wall"
}

printf '%-10s %14s %10s %18s %10s %16s\n' atoms "calQV peak MB" seconds "calQVSCB4 peak MB" seconds "bytes per atom"
empty=$(mktemp -p "$work" XXXX.pdb)
structure 2 >"$empty"
read -r base_qv _ < <(measure calQV "$empty")
read -r base_scb _ < <(measure calQVSCB4 "$empty")
printf '%-10s %14s %10s %18s %10s\n' 2 "$base_qv" - "$base_scb" -
for n in "${sizes[@]}"; do
  structure "$n" >pro.pdb
  read -r qv_mb qv_s < <(measure calQV pro.pdb)
  read -r scb_mb scb_s < <(measure calQVSCB4 pro.pdb)
  per_atom=$(((scb_mb - base_scb) * 1048576 / n))
  printf '%-10s %14s %10s %18s %10s %16s\n' "$n" "$qv_mb" "$qv_s" "$scb_mb" "$scb_s" "$per_atom"
done
echo "bytes per atom: calQVSCB4's peak beyond its 2-atom run, over the atoms; level as n grows means linear"
