#!/bin/bash
# Scores the structure files listed in PATHS_FILE on N Slurm tasks and writes
# scores.tsv, the table one `qv score @PATHS_FILE` run writes, in the working
# folder; returns when it is written.
#   submit.sh PATHS_FILE N
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
array=$(sbatch --parsable --array=1-"$2" "$here/score_shards.sbatch" "$1")
sbatch --wait --dependency=afterok:"$array" "$here/concatenate.sbatch" "$2" > /dev/null
