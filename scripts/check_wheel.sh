#!/usr/bin/env bash
# Builds the qv wheel with the command docs/python.md gives (and --no-index:
# offline), from a copy of the source tree, installs it
# into a fresh virtual environment without the network, and uses it there from
# an empty folder: it must find the tables it holds, give the scorers' own
# totals, carry its version in its metadata, and pass the tests of where the
# module and its tables are found, its type stubs and its pickling (the rest
# test the same sources, which the build tree's run has passed). The qv
# command it installs must do what the build tree's qv does, byte for byte.
# Usage: scripts/check_wheel.sh [BUILD_DIR]   (where calQV, calQVSCB4 and qv are built)
set -euo pipefail
cd "$(dirname "$0")/.."
source=$(pwd)
build=$(cd "${1:-build}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# pip builds in the folder it is given: a copy keeps _skbuild/ and qv.egg-info/ out of this one.
mkdir "$scratch/source" "$scratch/empty"
tar --exclude='./build*' --exclude=./_skbuild --exclude='./*.egg-info' --exclude=./.git -cf - . |
  tar -xf - -C "$scratch/source"
# Whichever generator scikit-build picks, on every core.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
start=$SECONDS
/usr/bin/python3 -m pip wheel --no-build-isolation --no-deps --no-index -w "$scratch/wheels" "$scratch/source" \
  >"$scratch/wheel.log" 2>&1 || { cat "$scratch/wheel.log" >&2; exit 1; }
wheel=$(echo "$scratch"/wheels/qv-*.whl)
echo "wheel $(basename "$wheel") built in $((SECONDS - start)) s: $(du -h "$wheel" | cut -f1) ($(stat -c %s "$wheel") bytes)"
/usr/bin/python3 -m zipfile -l "$wheel"
/usr/bin/python3 -m venv --system-site-packages "$scratch/venv"
python="$scratch/venv/bin/python"
"$python" -m pip install --no-index "$wheel" >/dev/null
# Nothing outside the wheel may lead the module to its library or its tables.
cd "$scratch/empty"
run() { env -u LD_LIBRARY_PATH -u QV_DATA -u QV_REPORT_VIEWER -u PYTHONPATH "$@"; }
got=$(run "$python" -c "
import importlib.metadata, pathlib, qv
assert importlib.metadata.version('qv') == qv.__version__, (importlib.metadata.version('qv'), qv.__version__)
site = pathlib.Path('$scratch/venv').resolve()
tables = qv.Tables()
assert pathlib.Path(qv.__file__).resolve().is_relative_to(site), qv.__file__
assert pathlib.Path(tables.folder).resolve().is_relative_to(site), tables.folder
score = tables.score('$source/data/examples/1ubq.pdb')
print('QV potential = %15.6f kcal/mol' % score.calQV.total)
print('QV potential = %15.6f kcal/mol' % score.calQVSCB4.total)
")
expected=$(cd "$source/data" && "$build/calQV" examples/1ubq.pdb && "$build/calQVSCB4" examples/1ubq.pdb)
if [ "$got" != "$expected" ]; then
  printf 'the wheel scores 1ubq.pdb as\n%s\nthe programs print\n%s\n' "$got" "$expected" >&2
  exit 1
fi
echo "the installed wheel finds its own tables and agrees with calQV and calQVSCB4:"
echo "$got"
run "$python" "$source/python/tests/typed_example.py" "$source/data/examples/1ubq.pdb" >/dev/null
site=$("$python" -c "import sysconfig; print(sysconfig.get_path('platlib'))")
run QV_EXPECT_MODULE_IN="$scratch/venv" QV_EXPECT_TABLES_IN="$site/qv/share/qv" QV_BIN_DIR="$build" QV_SOURCE_DIR="$source" \
  "$python" -m pytest -q -p no:cacheprovider "$source/python/tests/test_qv_module.py" \
  "$source/python/tests/test_type_stubs.py" "$source/python/tests/test_pickling.py"

# The qv command on the environment's PATH and the build tree's qv, each run
# in an empty folder of its own: the same exit status and standard output, and
# the same files written. Both find the same tables: the wheel's and data/.
installed() { run PATH="$scratch/venv/bin:/usr/bin:/bin" qv "$@"; }
version=$(installed --version)
[ "$version" = "qv $(run "$python" -c 'import qv; print(qv.__version__)')" ] ||
  { echo "the installed qv is $version, its module another" >&2; exit 1; }
both() {
  local name=$1 status
  shift
  local at=$scratch/runs/$name
  mkdir -p "$at/wheel" "$at/build"
  status=0
  (cd "$at/wheel" && installed "$@" >../wheel.out 2>../wheel.err) || status=$?
  echo "$status" >"$at/wheel.status"
  status=0
  (cd "$at/build" && run "$build/qv" "$@" >../build.out 2>../build.err) || status=$?
  echo "$status" >"$at/build.status"
  if ! cmp -s "$at/wheel.status" "$at/build.status" || ! cmp -s "$at/wheel.out" "$at/build.out"; then
    echo "qv $*: the installed command exits $(cat "$at/wheel.status"), $build/qv $(cat "$at/build.status")" >&2
    diff "$at/wheel.out" "$at/build.out" >&2 || true
    cat "$at/wheel.err" >&2
    exit 1
  fi
}
same_files() {
  diff -r "$scratch/runs/$1/wheel" "$scratch/runs/$1/build" >&2 ||
    { echo "qv $1 writes other files installed than in $build" >&2; exit 1; }
}
pdb=$source/data/examples/1ubq.pdb
mkdir -p "$scratch/eval/models"
cp "$pdb" "$scratch/eval/models/native.pdb"
head -n 400 "$pdb" >"$scratch/eval/models/part.pdb"
printf 'model\ttarget\ttm_score\nnative.pdb\tT1\t1\npart.pdb\tT1\t0.4\n' >"$scratch/eval/labels.tsv"
both version --version
both score score "$pdb"
both missing score nosuch.pdb
both usage score
both train train "$pdb" -o tables --in-sample-natives -q
same_files train
both eval eval --labels "$scratch/eval/labels.tsv" --models "$scratch/eval/models" --data "$source/data" \
  --native-from-labels --svg figures -q
same_files eval
both profile profile "$pdb" --svg profile.svg --write-structure scored.pdb -q
same_files profile
both report report "$pdb" -o report.html -q
# A missing file is a failed row and exit status 1, a usage error 2. The
# pages differ in when they were made and in the tables' folder, which must be
# the wheel's; a wheel that holds the viewer puts it in its pages.
run "$python" - "$scratch/runs" "$site/qv/share/qv" "$source/data" <<'EOF'
import csv, json, pathlib, re, sys
runs, wheel_tables, source_tables = map(pathlib.Path, sys.argv[1:])
assert (runs / "missing/wheel.status").read_text().split() == ["1"]
with (runs / "missing/wheel.out").open(newline="") as out:
    rows = [(row["path"], row["status"]) for row in csv.DictReader(out, delimiter="\t")]
assert rows == [("nosuch.pdb", "failed")], rows
assert (runs / "usage/wheel.status").read_text().split() == ["2"]

DATA = re.compile(r'(<script type="application/json" id="qv-data">)(.*?)(</script>)', re.S)
def page(side):
    text = (runs / "report" / side / "report.html").read_text()
    found = DATA.search(text)
    assert found, side
    data = json.loads(found.group(2))
    del data["created"]
    folder = pathlib.Path(data["tables"].pop("folder"))
    return DATA.sub(r"\1\3", text), data, folder
wheel_page, wheel_data, wheel_folder = page("wheel")
build_page, build_data, build_folder = page("build")
assert wheel_folder.resolve() == wheel_tables.resolve(), wheel_folder
assert build_folder.resolve() == source_tables.resolve(), build_folder
if (wheel_tables / "3Dmol-min.js").is_file():
    assert wheel_data["viewer"] and not wheel_data["viewerNote"], (wheel_data["viewer"], wheel_data["viewerNote"])
# Both take the viewer from web/node_modules (the build tree's qv when npm ci ran before its cmake).
assert wheel_data == build_data, ("the pages' data differ; viewers", wheel_data["viewer"], build_data["viewer"])
assert wheel_page == build_page, "the pages differ outside their data"
EOF
# Rows past what head reads end qv by SIGPIPE (exit 128 + 13), not by a failed
# write: the command leaves no signal ignored that the tool would not.
closed_pipe() (
  set +e
  printf 'nosuch%d.pdb\n' $(seq 3000) | "$@" score -q - | head -n 1 >/dev/null
  echo "${PIPESTATUS[1]}"
)
for qv in "$build/qv" installed; do
  status=$(closed_pipe "$qv")
  [ "$status" = 141 ] || { echo "$qv score - | head exits $status, not by SIGPIPE" >&2; exit 1; }
done
echo "the installed qv command ($version) does what $build/qv does; qv score prints"
cat "$scratch/runs/score/wheel.out"
