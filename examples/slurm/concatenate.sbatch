#!/bin/bash
# One table of the N shards' tables, in input order: the header once. Runs
# after every task has ended, however it ended (afterany: a task killed by a
# signal must not leave this job waiting for ever), and writes scores.tsv only
# when every shard is complete: its file there, ending in a newline, with as
# many rows as its share of the paths. Otherwise it names each shard that is
# not and fails.
#   sbatch --dependency=afterany:ARRAY_JOB concatenate.sbatch PATHS_FILE N
#SBATCH --job-name=qv-scores
#SBATCH --output=qv-scores.%j.log
set -euo pipefail
paths_file=$1
tasks=$2
# The paths as qv score counts them: blank lines and lines starting with #
# (after spaces and tabs) are skipped.
paths=$(tr -d '\r' < "$paths_file" | grep -cv '^[[:space:]]*\(#\|$\)' || true)
incomplete=0
for k in $(seq "$tasks"); do
    shard="scores.$k.tsv"
    # Shard k holds paths floor((k-1)*n/N) to floor(k*n/N), as qv score --shard cuts them.
    expected=$(( k * paths / tasks - (k - 1) * paths / tasks ))
    if [ ! -f "$shard" ]; then
        echo "shard $k of $tasks: no $shard (its task failed or was killed; see its log)" >&2
        incomplete=1
    elif [ -s "$shard" ] && [ "$(tail -c 1 "$shard" | od -An -c | tr -d ' ')" != '\n' ]; then
        echo "shard $k of $tasks: $shard does not end in a newline (cut short)" >&2
        incomplete=1
    elif rows=$(( $(wc -l < "$shard") - 1 )); [ "$rows" -ne "$expected" ]; then
        echo "shard $k of $tasks: $shard holds $rows rows where its share is $expected" >&2
        incomplete=1
    fi
done
if [ "$incomplete" -ne 0 ]; then
    echo "scores.tsv not written: shards are missing rows" >&2
    exit 1
fi
{
    head -n 1 scores.1.tsv
    for k in $(seq "$tasks"); do tail -n +2 "scores.$k.tsv"; done
} > scores.tsv.part
mv -f scores.tsv.part scores.tsv
