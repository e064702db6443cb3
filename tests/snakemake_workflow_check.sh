#!/usr/bin/env bash
# Runs the example Snakemake workflow of workflows/snakemake/ with Debian's
# snakemake on a few small structures in slices of their own: its table must
# be, byte for byte, the one a single qv score run writes over the same
# folder (a structure that fails is a row, not a failed job), and its page
# must hold every model. With tables that are not there, the workflow must
# fail and leave neither. Offline, on two cores.
# Usage: snakemake_workflow_check.sh QV_BIN_DIR SOURCE_DIR
# Exits 77 (skipped) without snakemake (Debian: snakemake).
set -euo pipefail
command -v snakemake >/dev/null || { echo "SKIP: no snakemake (Debian: snakemake)" >&2; exit 77; }
qv=$(cd "$1" && pwd)/qv
source_dir=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Ubiquitin whole and cut after 20 and 45 residues (each scores differently),
# one in a subfolder (folders are searched recursively), and a file of no atoms.
mkdir -p models/more empty
cp "$source_dir/data/examples/1ubq.pdb" models/
for last in 20 45; do
  awk -v last=$last '/^ATOM/ && substr($0, 23, 4) + 0 <= last' models/1ubq.pdb >"models/cut_$last.pdb"
done
mv models/cut_45.pdb models/more/
echo "no atoms" >models/broken.pdb
# flow TARGET DATA: the workflow on the fixture in three slices.
flow() {
  snakemake -s "$source_dir/workflows/snakemake/Snakefile" --directory "$work" "$1" --cores 2 --quiet \
    --config models=models shards=3 qv="$qv" data="$2" >snakemake.log 2>&1
}
flow all "$source_dir/data" || { cat snakemake.log >&2; exit 1; }
status=0
"$qv" score -q --data "$source_dir/data" models >expected.tsv || status=$?
[ "$status" = 1 ] || { echo "qv score exits $status over the fixture, not 1 (one failed row)" >&2; exit 1; }
cmp expected.tsv qv/scores.tsv || { diff expected.tsv qv/scores.tsv >&2; exit 1; }
python3 - <<'PY'
import csv, json, re
with open("qv/scores.tsv", newline="") as table:
    rows = {row["path"]: row["status"] for row in csv.DictReader(table, delimiter="\t")}
assert rows == {"models/1ubq.pdb": "ok", "models/broken.pdb": "failed", "models/cut_20.pdb": "ok",
                "models/more/cut_45.pdb": "ok"}, rows
page = open("qv/report.html").read()
data = json.loads(re.search(r'<script type="application/json" id="qv-data">(.*?)</script>', page, re.S).group(1))
assert sorted(model["path"] for model in data["models"]) == sorted(rows), [m["path"] for m in data["models"]]
assert [m["path"] for m in data["models"] if not m["ok"]] == ["models/broken.pdb"], data["models"]
PY
# Each output on its own, so that one failing job does not stop the other's.
for output in qv/scores.tsv qv/report.html; do
  rm -rf qv .snakemake
  if flow "$output" "$work/empty"; then
    echo "the workflow made $output without count tables" >&2
    exit 1
  fi
  [ ! -e "$output" ] || { echo "a failed workflow left $output" >&2; exit 1; }
  grep -q 'count tables not found' snakemake.log || { cat snakemake.log >&2; exit 1; }
done
echo "snakemake: the workflow's table is qv score's over the folder, its page holds every model; without tables it fails"
