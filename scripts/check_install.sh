#!/usr/bin/env bash
# Installs a build into a scratch prefix and uses it from there: the example
# consumer under examples/ built against the installed CMake package must
# print calQVSCB4's own line, and the Python module imported from the prefix
# must find its tables and score there (the module is the build tree's own
# file, whose every test the build tree's run has passed).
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
