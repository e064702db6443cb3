#!/usr/bin/env bash
# Decoy figures over a grid of size exponents and pseudo-count strengths:
# one count of the training set per exponent (pseudo_count_sweep), then
# `qv eval` on the CASP12 and 1ctf sets of ../shared/data/decoys for every
# lambda. Appends per-target rows to OUT_DIR/figures.tsv (size exponent,
# lambda, set, then qv eval's columns); bench/quality/pseudo_count_choice.py reads it.
# Usage: bench/quality/pseudo_count_sweep.sh OUT_DIR "EXPONENTS" "LAMBDAS" [BUILD_DIR]
#   e.g. bench/quality/pseudo_count_sweep.sh /tmp/sweep "1 1.5" "0 0.1 0.2"
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
out=$1 exponents=$2 lambdas=$3 build=${4:-$here/build}
decoys="$here/../shared/data/decoys"
train="$here/../shared/data/train"
if [ ! -d "$decoys" ] || [ ! -d "$train" ]; then
  echo "needs ../shared/data/decoys and ../shared/data/train" >&2
  exit 1
fi
mkdir -p "$out"
for e in $exponents; do
  # shellcheck disable=SC2086
  printf '%s\n' "$train"/*.pdb.gz | sort | "$build/pseudo_count_sweep" "$e" "$out/e$e" $lambdas >&2
  for lambda in $lambdas; do
    for set in casp12 4state_1ctf; do
      # --native-from-labels: 1ctf's native is its model at rmsd 0.
      "$build/qv" eval --native-from-labels --labels "$decoys/$set/labels.tsv" --models "$decoys/$set" \
        --data "$out/e$e/$lambda" |
        awk -v e="$e" -v l="$lambda" -v s="$set" '/^#/ { next } header++ { print e "\t" l "\t" s "\t" $0 }' >>"$out/figures.tsv"
    done
  done
done
