#!/usr/bin/env bash
# Installs the build dependencies (Debian 12), builds the scorers and qv into
# build/, and scores the shipped example structure with the shipped tables.
set -euo pipefail
cd "$(dirname "$0")/.."
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update -qq
# shellcheck disable=SC2046
$sudo apt-get install -y -qq $(cat scripts/packages.txt) >/dev/null
# The 3D viewer of qv report's pages and the browser that tests them, pinned
# by web/package-lock.json (npm comes with some nodejs builds, apart in Debian's).
command -v npm >/dev/null || $sudo apt-get install -y -qq npm >/dev/null
(cd web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund >/dev/null)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
# The scorers read their count tables from the working folder.
echo "data/examples/1ubq.pdb, scored with the tables in data/:"
cd data
printf 'calQV      '
../build/calQV examples/1ubq.pdb
printf 'calQVSCB4  '
../build/calQVSCB4 examples/1ubq.pdb
