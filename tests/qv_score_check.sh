#!/usr/bin/env bash
# Scores the golden structures and the CASP12 decoys with qv score and with
# calQV and calQVSCB4 one file at a time, and compares the energies digit for
# digit (and the failures message for message).
# Usage: qv_score_check.sh BUILD_DIR SHARED_DIR
# Exits 77 (skipped) when the shared data is not there.
set -u
build=$(cd "$1" && pwd)
shared="$(cd "$2" 2>/dev/null && pwd)"
golden="$shared/golden"
decoys="$shared/data/decoys/casp12"
if [ ! -f "$golden/gen_counts.py" ] || [ ! -d "$decoys" ] || ! command -v python3 >/dev/null; then
  echo "shared data or python3 not available: skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$golden/gen_counts.py" --seed 11 --out "$work/tables" >/dev/null || exit 1
# The scorers read plain PDB files only.
mkdir -p "$work/plain"
for f in "$decoys"/*.pdb.gz; do
  gzip -dc "$f" >"$work/plain/$(basename "$f" .gz)"
done
"$build/qv" score -q --data "$work/tables" "$golden/structures" "$work/plain" >"$work/rows.tsv"
# Empty fields as "-", since read folds runs of tabs.
awk 'BEGIN { FS = OFS = "\t" } { for (i = 1; i <= NF; i++) if ($i == "") $i = "-"; print }' "$work/rows.tsv" >"$work/filled.tsv"
checked=0
failed=0
while IFS=$'\t' read -r path _model _bn _ba _bd basic _en _ea _ed _eo extended _status error; do
  [ "$path" = path ] && continue
  for program in calQV calQVSCB4; do
    printed=$(cd "$work/tables" && "$build/$program" "$path" 2>"$work/err")
    if [ -n "$printed" ]; then
      want=$(echo "$printed" | awk '{print $4}')
    else
      want="error: $program: $(head -n 1 "$work/err")"
    fi
    if [ "$program" = calQV ]; then got=$basic; else got=$extended; fi
    [ "$got" != - ] || got="error: $error"
    checked=$((checked + 1))
    if [ "$got" != "$want" ] && [[ "$got" != *"$program: ${want#error: "$program": }"* ]]; then
      failed=$((failed + 1))
      echo "MISMATCH $path / $program: qv '$got', $program '$want'"
    fi
  done
done <"$work/filled.tsv"
echo "$checked energies compared with the scorers, $failed mismatched"
[ "$checked" -gt 400 ] && [ "$failed" -eq 0 ]
