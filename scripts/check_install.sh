#!/usr/bin/env bash
# Installs a build into a scratch prefix and uses it from there: the example
# consumer under examples/ built against the installed CMake package must
# print calQVSCB4's own line, and the Python module imported from the prefix
# must find its tables and score there (the module is the build tree's own
# file, whose every test the build tree's run has passed); and what the
# set-up's last step says of the python3 first on PATH must be true.
# Usage: scripts/check_install.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
cmake -S examples/score_with_qv -B "$prefix/example-build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$prefix/example-build" >/dev/null
for structure in data/examples/1ubq.pdb; do
  expected=$(cd data && "$prefix/bin/calQVSCB4" "../$structure")
  got=$("$prefix/example-build/score_with_qv" "$prefix/share/qv" "$structure")
  if [ "$got" != "$expected" ]; then
    echo "installed library: '$got', calQVSCB4: '$expected' for $structure" >&2
    exit 1
  fi
done
echo "installed library and calQVSCB4 agree: $got"
for page in qv calQV calQVSCB4; do
  [ -s "$prefix/share/man/man1/$page.1" ] || { echo "man page $page.1 was not installed" >&2; exit 1; }
done
echo "man pages installed: qv.1 calQV.1 calQVSCB4.1"
flags=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs qv)
echo "pkg-config qv: $flags"
case "$flags" in *"$prefix/"*) ;; *) echo "pkg-config does not point into $prefix" >&2; exit 1 ;; esac
module=$(find "$prefix" -path '*/qv/__init__.cpython-*.so' -print -quit)
[ -n "$module" ] || { echo "the Python module was not installed" >&2; exit 1; }
# From an empty folder, so that nothing of the source tree is found by chance.
cd "$prefix"
PYTHONPATH=$(dirname "$(dirname "$module")") QV_EXPECT_MODULE_IN="$prefix" QV_BIN_DIR="$prefix/bin" \
  QV_SOURCE_DIR="$OLDPWD" /usr/bin/python3 -m pytest -q -p no:cacheprovider "$OLDPWD/python/tests/test_qv_module.py"

# "import qv" as the set-up command tries it, with three python3 first on
# PATH: Debian's, which imports it; a plain virtual environment, told the line
# of its pyvenv.cfg to set; an interpreter that ignores PYTHONPATH, told the
# command to run instead. Each remedy is carried out and must import qv.
source_dir=$OLDPWD
ask() { PATH="$1:/usr/bin:/bin" bash "$source_dir/scripts/python_import.sh" "$prefix" "$build"; }
expect() {
  local want=$1 got
  shift
  set +e
  said=$(ask "$@")
  got=$?
  set -e
  [ "$got" = "$want" ] || { echo "python_import.sh with $1 first on PATH exits $got, not $want:" >&2; echo "$said" >&2; exit 1; }
}
expect 0 /usr/bin
case "$said" in *"imports qv from $module"*) ;; *) echo "Debian's python3 imports qv from elsewhere: $said" >&2; exit 1 ;; esac
/usr/bin/python3 -m venv --without-pip "$prefix/venv"
expect 1 "$prefix/venv/bin"
if ! grep -qx "It is a virtual environment .*: in $prefix/venv/pyvenv.cfg" <<<"$said" ||
  ! grep -qx '  include-system-site-packages = true' <<<"$said"; then
  echo "a plain virtual environment is not told what to set:" >&2
  echo "$said" >&2
  exit 1
fi
sed -i 's/^include-system-site-packages = .*/include-system-site-packages = true/' "$prefix/venv/pyvenv.cfg"
expect 0 "$prefix/venv/bin"
mkdir "$prefix/isolated"
printf '#!/bin/sh\nexec /usr/bin/python3 -I "$@"\n' >"$prefix/isolated/python3"
chmod +x "$prefix/isolated/python3"
expect 1 "$prefix/isolated"
remedy=$(sed -n 's/^It is another interpreter: run \(.*\) -c "import qv",$/\1/p' <<<"$said")
[ -n "$remedy" ] || { echo "another interpreter is not told what to run:" >&2; echo "$said" >&2; exit 1; }
(cd "$prefix/isolated" && eval "env -u PYTHONPATH $remedy -c 'import qv; print(qv.Tables().score(\"$source_dir/data/examples/1ubq.pdb\").ok)'") |
  grep -qx True || { echo "the command python_import.sh gives does not score: $remedy" >&2; exit 1; }
echo "python_import.sh: Debian's python3 imports qv; a plain virtual environment and another interpreter are told what works"
