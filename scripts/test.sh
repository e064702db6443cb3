#!/usr/bin/env bash
# Runs every test twice: on the release build, and on a build with
# AddressSanitizer and UndefinedBehaviorSanitizer. Then installs the release
# build into a scratch prefix and checks the install as its users meet it:
# a program built against the installed CMake package, and the Python module
# imported from the prefix; and builds the Python wheel as pip does and uses it
# from a fresh virtual environment.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
bash scripts/check_install.sh build
bash scripts/check_wheel.sh build
