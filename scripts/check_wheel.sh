#!/usr/bin/env bash
# Builds the qv wheel as pip does, from a copy of the source tree, installs it
# into a fresh virtual environment without the network, and uses it there from
# an empty folder: it must find the tables it holds, give the scorers' own
# totals, carry its version in its metadata, and pass the tests of where the
# module and its tables are found, its type stubs and its pickling (the rest
# test the same sources, which the build tree's run has passed).
# Usage: scripts/check_wheel.sh [BUILD_DIR]   (where calQV and calQVSCB4 are built)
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
echo "wheel $(basename "$wheel") built in $((SECONDS - start)) s: $(du -h "$wheel" | cut -f1)"
/usr/bin/python3 -m zipfile -l "$wheel"
/usr/bin/python3 -m venv --system-site-packages "$scratch/venv"
python="$scratch/venv/bin/python"
"$python" -m pip install --no-index "$wheel" >/dev/null
# Nothing outside the wheel may lead the module to its library or its tables.
cd "$scratch/empty"
run() { env -u LD_LIBRARY_PATH -u QV_DATA -u PYTHONPATH "$@"; }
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
