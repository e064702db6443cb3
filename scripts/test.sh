#!/usr/bin/env bash
# Installs what the tests need (scripts/test-packages.txt, besides the build's
# scripts/packages.txt) and runs every test on the release build, then again
# on a build with AddressSanitizer and UndefinedBehaviorSanitizer (but for the
# checks of shell scripts, pages and man pages, which no sanitizer changes:
# the Slurm and workflow recipes, the report in a browser and its script, the
# man pages and their viewer recipes; and the comparison of qv score with the
# scorers over the decoys, whose code the sanitized golden outputs and unit
# tests already run). Then installs the release build into a scratch prefix
# and checks the install as its users meet it: a program built against the
# installed CMake package, the Python module imported from the prefix, and
# what the set-up says of the python3 on PATH; and builds the Python wheel as
# pip does and uses it from a fresh virtual environment. QV_STEP_TIMES=file
# gets each step's time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
step() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  [ -z "${QV_STEP_TIMES:-}" ] || printf '%-28s %5d s\n' "$name" $((SECONDS - start)) >>"$QV_STEP_TIMES"
}
# What the tests need besides the build (only what is missing; as root or through sudo).
step "test packages" bash scripts/install_packages.sh tests
# The tests on: a build tree of the set-up command has them off.
step "release build" eval 'cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=ON >/dev/null &&
  cmake --build build -j"$jobs"'
step "release tests" ctest --test-dir build --output-on-failure -j"$jobs"
# -O1 and line tables only: the sanitizers need no more to catch and place a
# fault, and the build takes less than half the time of -O2 -g.
step "sanitizer build" eval 'cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DQV_SANITIZE=ON -DQV_BUILD_TESTS=ON >/dev/null &&
  cmake --build build-sanitize -j"$jobs"'
step "sanitizer tests" ctest --test-dir build-sanitize --output-on-failure -j"$jobs" \
  -E '^(slurm_recipe|snakemake_workflow|cwl_tool|report_in_browser|man_pages|viewer_recipes|report_page_script|qv_score_matches_scorers)$'
step "install check" bash scripts/check_install.sh build
step "wheel check" bash scripts/check_wheel.sh build
