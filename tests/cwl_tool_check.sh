#!/usr/bin/env bash
# Validates the CWL tool of workflows/cwl/ with Debian's cwltool and runs it
# on a few small structures, a folder and a file: its table must be, byte for
# byte, what qv score writes beside them, and so must its JSON Lines for one
# program (a structure that fails is a row, and the step succeeds); with
# tables that are not there, the step must fail. Offline, no container.
# Usage: cwl_tool_check.sh QV_BIN_DIR SOURCE_DIR
# Exits 77 (skipped) without cwltool (Debian: cwltool).
set -euo pipefail
command -v cwltool >/dev/null || { echo "SKIP: no cwltool (Debian: cwltool)" >&2; exit 77; }
bin=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
tool=$source_dir/workflows/cwl/qv-score.cwl
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Ubiquitin whole and cut after 30 residues in a folder, a file of no atoms beside it.
mkdir models empty
cp "$source_dir/data/examples/1ubq.pdb" models/
awk '/^ATOM/ && substr($0, 23, 4) + 0 <= 30' models/1ubq.pdb >models/cut_30.pdb
echo "no atoms" >broken.pdb
export PATH="$bin:$PATH"
cwltool --validate "$tool" >cwltool.log 2>&1 || { cat cwltool.log >&2; exit 1; }
# One job: the inputs, then what else it sets, as YAML lines.
run() {
  local name=$1
  shift
  { printf 'structures:\n  - {class: Directory, path: models}\n  - {class: File, path: broken.pdb}\n'
    printf '%s\n' "$@"; } >"$name.yml"
  cwltool --quiet --outdir "out_$name" "$tool" "$name.yml" >"$name.json" 2>"$name.log"
}
same() {
  local got=$1
  shift
  local status=0
  qv score -q "$@" models broken.pdb >expected || status=$?
  [ "$status" = 1 ] || { echo "qv score $* exits $status over the fixture, not 1 (one failed row)" >&2; exit 1; }
  cmp expected "$got" || { diff expected "$got" >&2; exit 1; }
}
run table "data: {class: Directory, path: $source_dir/data}" "threads: 2" || { cat table.log >&2; exit 1; }
same out_table/scores.tsv --data "$source_dir/data"
run lines "data: {class: Directory, path: $source_dir/data}" "program: calQVSCB4" "json: true" \
  "output_name: scores.jsonl" || { cat lines.log >&2; exit 1; }
same out_lines/scores.jsonl --data "$source_dir/data" --program calQVSCB4 --json
python3 - <<'PY'
import json
with open("lines.json") as report:
    output = json.load(report)["scores"]
assert output["basename"] == "scores.jsonl", output
with open(output["path"]) as lines:
    rows = [json.loads(line) for line in lines]
assert [(row["path"], row["status"]) for row in rows] == [
    ("models/1ubq.pdb", "ok"), ("models/cut_30.pdb", "ok"), ("broken.pdb", "failed")], rows
assert all("calQV" not in row for row in rows), rows[0]
assert rows[0]["calQVSCB4"]["Nres"] == 72, rows[0]
PY
if run missing "data: {class: Directory, path: $work/empty}"; then
  echo "the step succeeded without count tables" >&2
  exit 1
fi
grep -q 'count tables not found' missing.log || { cat missing.log >&2; exit 1; }
echo "cwltool: the tool is valid CWL; its table and JSON Lines are qv score's; without tables it fails"
