#!/usr/bin/env bash
# Installs the build dependencies (Debian 12), builds what users run (the
# scorers, qv, the qv library and its Python module; no tests, no benchmarks)
# into build/, installs them under PREFIX (default /usr/local), and scores the
# shipped example structure with the installed programs.
#   bash scripts/setup.sh            # or: PREFIX=$HOME/.local bash scripts/setup.sh
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$(realpath -m "${PREFIX:-/usr/local}")
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update -qq
# shellcheck disable=SC2046
$sudo apt-get install -y -qq $(cat scripts/packages.txt) >/dev/null
# The 3D viewer of qv report's pages and the browser that tests them, pinned
# by web/package-lock.json (npm comes with some nodejs builds, apart in Debian's).
command -v npm >/dev/null || $sudo apt-get install -y -qq npm >/dev/null
(cd web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund >/dev/null)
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
