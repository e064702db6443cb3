#!/bin/bash
# Task K of a job array of N tasks scores shard K/N of the structure files
# listed in PATHS_FILE (one a line) into scores.K.tsv in the folder it was
# submitted from. qv finds its tables as it always does (QV_DATA, which sbatch
# passes on, else the installed tables).
#   sbatch --array=1-N score_shards.sbatch PATHS_FILE
#SBATCH --job-name=qv-score
#SBATCH --cpus-per-task=1
#SBATCH --output=qv-score.%A_%a.log
qv score -q -j "$SLURM_CPUS_PER_TASK" --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" \
    @"$1" > "scores.$SLURM_ARRAY_TASK_ID.tsv"
# 1: some files could not be scored, and their rows say why; anything else is an error.
status=$?
[ "$status" -le 1 ] || exit "$status"
