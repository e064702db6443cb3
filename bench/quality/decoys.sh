#!/usr/bin/env bash
# Decoy discrimination of count tables on the benchmark sets of
# ../shared/data/decoys: per target and overall, whether the native scores
# lowest, its Z-score against the decoys, and Pearson r of energy against
# TM-score (CASP12) or RMSD (1ctf), for both scorers.
# Usage: bench/quality/decoys.sh [TABLES_DIR] [BUILD_DIR]   (default: data/ and build/)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
tables=${1:-$here/data}
build=${2:-$here/build}
decoys="$here/../shared/data/decoys"
[ -d "$decoys" ] || { echo "needs ../shared/data/decoys" >&2; exit 1; }
summary=""
for set in casp12 4state_1ctf; do
  echo "== $set (tables: $tables)"
  # 1ctf's labels have no native column: its native is the model at rmsd 0.
  result=$("$build/qv" eval --native-from-labels --labels "$decoys/$set/labels.tsv" --models "$decoys/$set" \
    --data "$tables")
  echo "$result"
  # Columns by their names in the header, which follows the comment lines.
  summary+=$(echo "$result" | awk -F'\t' -v set="$set" '/^#/ { next }
    !header++ { for (i = 1; i <= NF; ++i) { c[$i] = i; if ($i ~ /^r_energy_/) r = i }; next }
    $c["target"] == "all" { printf "%-10s %-12s natives first %-6s mean Z %7s   mean r %7s\n", $c["program"], set,
      $c["native_first"], $c["native_z"], $r }')
  summary+=$'\n'
done
printf '\nsummary\n%s' "$summary"
