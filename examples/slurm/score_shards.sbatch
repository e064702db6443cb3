#!/bin/bash
# Task K of job array JOB of N tasks scores shard K/N of the structure files
# listed in PATHS_FILE (one a line) into scores.JOB.K.tsv in the folder it was
# submitted from: named by the job, so that no other run's shard passes for it. qv finds its tables as it always does (QV_DATA, which sbatch
# passes on, else the installed tables).
#   sbatch --array=1-N score_shards.sbatch PATHS_FILE
# The rows go to scores.JOB.K.tsv.part, renamed to scores.JOB.K.tsv only when
# qv score wrote them all: a task that fails or is killed leaves no
# scores.JOB.K.tsv for the concatenation to take for a whole shard.
#SBATCH --job-name=qv-score
#SBATCH --cpus-per-task=1
#SBATCH --output=qv-score.%A_%a.log
out="scores.$SLURM_ARRAY_JOB_ID.$SLURM_ARRAY_TASK_ID.tsv"
rm -f "$out"
qv score -q -j "$SLURM_CPUS_PER_TASK" --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" \
    @"$1" > "$out.part"
status=$?
# 1: every row is there and some say their structure failed; 2 or more: the
# run failed and rows are missing.
if [ "$status" -gt 1 ]; then
    echo "qv score failed (exit status $status): shard $SLURM_ARRAY_TASK_ID has no table" >&2
    exit "$status"
fi
mv -f "$out.part" "$out"
