#!/usr/bin/env bash
# Installs the build dependencies (Debian 12), builds what users run (the
# scorers, qv, the qv library and its Python module; no tests, no benchmarks)
# into build/, installs them under PREFIX (default /usr/local), and scores the
# shipped example structure with the installed programs; last, tries "import qv"
# with the python3 on PATH and, when that fails, says what to do.
#   bash scripts/setup.sh            # or: PREFIX=$HOME/.local bash scripts/setup.sh
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$(realpath -m "${PREFIX:-/usr/local}")
# The build's packages only; the test command (scripts/test.sh) installs the rest.
bash scripts/install_packages.sh build
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build build -j"$(nproc)"
# Into a prefix the user cannot write, as root; elsewhere as the user.
install_as=""
if [ ! -w "$prefix" ] && { [ -e "$prefix" ] || [ ! -w "$(dirname "$prefix")" ]; }; then install_as=$sudo; fi
$install_as cmake --install build >/dev/null
echo "installed into $prefix: bin/qv, bin/calQV, bin/calQVSCB4, the man pages, the qv library, the tables and"
echo "the Python module qv"
python_dir=$(cmake -L -N build | sed -n 's/^QV_PYTHON_INSTALL_DIR:STRING=//p')
if [ "$prefix" != /usr/local ] && [ "$prefix" != /usr ]; then
  echo "for your shell (a prefix of your own):"
  echo "  export PATH=\"$prefix/bin:\$PATH\" MANPATH=\"$prefix/share/man:\" PYTHONPATH=\"$prefix/$python_dir\""
fi
# The scorers read their count tables from the working folder.
cd data
echo "data/examples/1ubq.pdb, scored with the tables in data/:"
printf 'calQV      '
"$prefix/bin/calQV" examples/1ubq.pdb
printf 'calQVSCB4  '
"$prefix/bin/calQVSCB4" examples/1ubq.pdb
# Last, the module as the user meets it: the python3 first on PATH may be
# another interpreter than the one it is built for; then this says what to do.
cd ..
bash scripts/python_import.sh "$prefix" build || true
