#!/bin/bash
# Scores the structure files listed in PATHS_FILE on N Slurm tasks and writes
# scores.tsv, the table one `qv score @PATHS_FILE` run writes, in the working
# folder, and returns when it is written (status 0). When a shard is missing
# rows (its task failed, was killed or never ran), no scores.tsv is left, the
# concatenation job's log is shown and the status is not 0. The shards are
# named by the job array, so that a shard an earlier run left never passes
# for one of this run's.
#   submit.sh PATHS_FILE N
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
rm -f scores.tsv # a table of an earlier run must not pass for this one's
array=$(sbatch --parsable --array=1-"$2" "$here/score_shards.sbatch" "$1")
status=0
array=${array%%;*}
job=$(sbatch --parsable --wait --dependency=afterany:"$array" "$here/concatenate.sbatch" "$1" "$2" "$array") ||
    status=$?
if [ "$status" -ne 0 ]; then
    cat "qv-scores.${job%%;*}.log" >&2 || true
    echo "submit.sh: scores.tsv not written (the concatenation job exited with $status)" >&2
    exit "$status"
fi
