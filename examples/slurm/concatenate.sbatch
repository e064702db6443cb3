#!/bin/bash
# One table of the N shards' tables, in input order: the header once.
#   sbatch --dependency=afterok:ARRAY_JOB concatenate.sbatch N
#SBATCH --job-name=qv-scores
#SBATCH --output=qv-scores.%j.log
set -e
{
    head -n 1 scores.1.tsv
    for k in $(seq "$1"); do tail -n +2 "scores.$k.tsv"; done
} > scores.tsv
