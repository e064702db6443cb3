#!/usr/bin/env bash
# How well z tells natives from decoys when every target is pooled, on the
# CASP12 set of ../shared/data/decoys (ROC AUC, Pearson r of z against
# TM-score, natives' median z), and the z of each native of the decoy sets
# and of the structures in freesasa's test data.
# Usage: bench/quality/native_z.sh [TABLES_DIR] [BUILD_DIR]   (default: data/ and build/)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
tables=${1:-$here/data}
build=${2:-$here/build}
decoys="$here/../shared/data/decoys"
[ -d "$decoys" ] || { echo "needs ../shared/data/decoys" >&2; exit 1; }
[ -f "$tables/natives.tsv" ] || { echo "needs $tables/natives.tsv" >&2; exit 1; }
scores=$(mktemp)
trap 'rm -f "$scores"' EXIT
"$build/qv" score -q --data "$tables" "$decoys/casp12" > "$scores"
echo "== casp12, every target pooled (tables: $tables)"
python3 "$here/bench/quality/native_z.py" "$decoys/casp12/labels.tsv" "$scores"
echo
echo "== natives' z"
natives=$(awk -F'\t' 'NR > 1 && $3 == 1 { print $1 }' "$decoys/casp12/labels.tsv")
paths=()
for name in $natives; do paths+=("$decoys/casp12/$name.gz"); done
paths+=("$decoys/4state_1ctf/1ctf.pdb.gz")
# Experimental structures from Debian's freesasa package, when installed.
for extra in /usr/share/freesasa/test-data/*.pdb; do [ -f "$extra" ] && paths+=("$extra"); done
"$build/qv" score -q --data "$tables" "${paths[@]}" |
  awk -F'\t' 'NR == 1 { for (i = 1; i <= NF; ++i) c[$i] = i; print "structure\tcalQV_z\tcalQVSCB4_z"; next }
              { n = split($1, p, "/"); print p[n] "\t" $c["calQV_z"] "\t" $c["calQVSCB4_z"] }'
