#!/usr/bin/env bash
# qv report's pages in a real browser: headless Chromium, driven by
# playwright-core from web/node_modules, with the network off. Pages of the
# shipped example, of three CASP12 models (when ../shared holds them), of a
# model whose chain and residue names repeat beside a copy of it with a part
# moved (one colour scale for both), and of a qv with no 3D viewer and tables
# without residue norms; and a model written as mmCIF, opened in the same
# 3D viewer.
# Skipped (77) without Chromium, node or npm ci.
# Usage: tests/report_browser_check.sh BUILD_DIR SOURCE_DIR SHARED_DIR
set -euo pipefail
build=$1 source=$2 shared=$3
chromium=${QV_CHROMIUM:-/usr/bin/chromium}
[ -x "$chromium" ] || { echo "SKIP: no Chromium at $chromium (Debian: chromium)" >&2; exit 77; }
command -v node >/dev/null || { echo "SKIP: no node (Debian: nodejs)" >&2; exit 77; }
[ -d "$source/web/node_modules/playwright-core" ] || { echo "SKIP: run npm ci in $source/web" >&2; exit 77; }
[ -f "$source/web/node_modules/3dmol/build/3Dmol-min.js" ] || { echo "SKIP: no 3Dmol.js in $source/web" >&2; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
qv=$build/qv
pages=()
"$qv" report --data "$source/data" "$source/data/examples/1ubq.pdb" -o "$work/example.html"
pages+=("$work/example.html")
casp=$shared/data/decoys/casp12
if [ -d "$casp" ]; then
  models=("$casp"/*_s*.pdb.gz)
  printf '%s\n' "${models[@]:0:3}" > "$work/casp12.list"
  "$qv" report --data "$source/data" "@$work/casp12.list" -o "$work/casp12.html"
  pages+=("$work/casp12.html")
else
  echo "note: no $casp; the CASP12 page is left out" >&2
fi
# Two copies of one chain split by TER, the second moved and shaken, and
# residues with insertion codes: each atom takes its own row's colour.
awk '/^ATOM/ {
  icode = substr($0, 23, 4) + 0 >= 30 && substr($0, 23, 4) + 0 <= 40 ? "A" : " "
  first = first substr($0, 1, 26) icode substr($0, 28, 51) "\n"
  x = sprintf("%8.3f", substr($0, 31, 8) + 30 + 0.4 * sin(NR))
  second = second substr($0, 1, 26) icode substr($0, 28, 3) x substr($0, 39, 40) "\n"
} END { printf "%sTER\n%sEND\n", first, second }' "$source/data/examples/1ubq.pdb" > "$work/copies.pdb"
# Models of two targets by three predictors, each named after its target
# (P1/t1.pdb, P2/t1.pdb, ...), one with its first N record after the next
# residue's C, amid its records; and, when ../shared holds them, CASP15 models of two
# targets by four predictors.
shake='/^ATOM/ { printf "%s%8.3f%s\n", substr($0, 1, 30), substr($0, 31, 8) + s * sin(NR), substr($0, 39); next } { print }'
for p in 1 2 3; do
  mkdir -p "$work/models/P$p"
  awk -v s="0.$p" "$shake" "$source/data/examples/1ubq.pdb" > "$work/models/P$p/t1.pdb"
  awk -v s="0.$((p + 3))" "$shake" "$source/data/examples/1ubq.pdb" | grep -v '^HETATM' | sed -n '1,400p' > "$work/models/P$p/t2.pdb"
done
awk '/^ATOM/ && !moved && / N  /{ held = $0; moved = 1; next } { print } /^ATOM/ && held && substr($0, 23, 4) + 0 == 2 && / C  / { print held; held = "" }' \
  "$work/models/P3/t2.pdb" > "$work/split.pdb" && mv "$work/split.pdb" "$work/models/P3/t2.pdb"
# A benchmark's columns for them, named by an end of each path; one model
# without a line, one value not a number.
printf 'model\ttm_score\tnote\nP1/t1.pdb\t0.91\tbest\nP2/t1.pdb\t0.42\t\nP3/t1.pdb\t0.63\tredone\nP1/t2.pdb\t0.5\tn/a\nP2/t2.pdb\t0.77\tx\n' \
  > "$work/labels.tsv"
"$qv" report -q --data "$source/data" "$work/models" --labels "$work/labels.tsv" -o "$work/targets.html"
pages+=("$work/targets.html:targets,labels")
casp15=$shared/data/decoys/casp15
if [ -d "$casp15" ]; then
  (cd "$casp15" && "$qv" report -q --data "$source/data" ./*/T1104.pdb.gz ./*/T1106s2.pdb.gz -o "$work/casp15.html")
  pages+=("$work/casp15.html:targets")
fi
# Predicted models with their pLDDT in the B-factors: ranked by zconf, the
# confidence beside z and as a track under each profile.
afpools=$shared/data/decoys/afpools/Mad2
if [ -d "$afpools" ]; then
  # Three poor models, whose most strained residues show in the 3D view.
  "$qv" report -q --data "$source/data" --confidence b-factor "$afpools"/1S2H_005.pdb.gz "$afpools"/1S2H_022.pdb.gz \
    "$afpools"/1S2H_071.pdb.gz -o "$work/confidence.html"
  pages+=("$work/confidence.html:confidence")
else
  echo "note: no $afpools; the confidence page is left out" >&2
fi
# The same page holds the copies again with the second copy's last residues
# moved 12 A away from the first: the first copy's far residues keep their
# local_z, the moved ones make a new highest. One colour scale for both.
awk '/^TER/ { second = 1 } /^ATOM/ && second && substr($0, 23, 4) + 0 >= 70 { printf "%s%8.3f%s\n", substr($0, 1, 30), substr($0, 31, 8) + 12, substr($0, 39); next } { print }' \
  "$work/copies.pdb" > "$work/moved.pdb"
"$qv" report --data "$source/data" "$work/copies.pdb" "$work/moved.pdb" -o "$work/copies.html"
pages+=("$work/copies.html:rows,scale")
# A qv without its 3D viewer, and tables without residue norms: colours on
# each model's own range.
mkdir "$work/plain"
cp "$source"/data/*.dat "$source/data/natives.tsv" "$source/data/natives_fit.tsv" "$work/plain/"
QV_REPORT_VIEWER=/nonexistent "$qv" report --data "$work/plain" "$source/data/examples/1ubq.pdb" \
  -o "$work/no-3d.html" 2>"$work/no-3d.err"
grep -q "without 3D" "$work/no-3d.err" || { echo "no word on standard error of the missing 3D view" >&2; exit 1; }
pages+=("$work/no-3d.html:no-3d")
# The model written as mmCIF (B-factors kept, scores in quality tables) as
# the page's own 3D viewer reads it.
"$qv" profile -q --data "$source/data" "$source/data/examples/1ubq.pdb" -o "$work/1ubq.tsv" \
  --write-structure "$work/1ubq.cif"
QV_CHROMIUM=$chromium node "$source/web/tests/written_structure_browser_test.mjs" \
  "$source/web/node_modules/3dmol/build/3Dmol-min.js" "$work/1ubq.cif"
shots=${QV_REPORT_SCREENSHOTS:-$work}
QV_CHROMIUM=$chromium node "$source/web/tests/report_browser_test.mjs" "$shots" "${pages[@]}"
