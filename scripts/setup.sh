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
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
# The scorers read their count tables from the working folder.
echo "data/examples/1ubq.pdb, scored with the tables in data/:"
cd data
printf 'calQV      '
../build/calQV examples/1ubq.pdb
printf 'calQVSCB4  '
../build/calQVSCB4 examples/1ubq.pdb
