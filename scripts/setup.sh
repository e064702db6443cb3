#!/usr/bin/env bash
# Installs the build dependencies (Debian 12) and builds the scorers into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update -qq
# shellcheck disable=SC2046
$sudo apt-get install -y -qq $(cat scripts/packages.txt) >/dev/null
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
