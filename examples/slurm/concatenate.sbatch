#!/bin/bash
# One table of the N shards' tables of job array JOB, in input order: the
# header once. Runs after every task has ended, however it ended (afterany: a
# task killed by a signal must not leave this job waiting for ever), and
# writes scores.tsv only when every shard is complete: its file
# scores.JOB.K.tsv there, ending in a newline, its rows the paths of its share
# of the list, in order. Otherwise it names each shard that is not and fails.
# The count alone would pass a shard another run left under that name (job
# ids start again when a cluster's state is reset). Once scores.tsv is
# written the shards are removed: the table holds their rows.
#   sbatch --dependency=afterany:JOB concatenate.sbatch PATHS_FILE N JOB
#SBATCH --job-name=qv-scores
#SBATCH --output=qv-scores.%j.log
set -euo pipefail
paths_file=$1
tasks=$2
job=$3
listed=$(mktemp)
trap 'rm -f "$listed"' EXIT
# The paths as qv score reads them from a list and writes them in its path
# column: each line the path as it stands, spaces and all, a final carriage
# return dropped, empty lines and lines starting with # skipped; then its
# escapes. The echo ends a last line that has no newline.
{ cat "$paths_file" && echo; } | LC_ALL=C sed -e 's/\r$//' -e '/^#/d' -e '/^$/d' \
    -e 's/\\/\\\\/g' -e 's/\t/\\t/g' -e 's/\r/\\r/g' > "$listed"
paths=$(wc -l < "$listed")
incomplete=0
for k in $(seq "$tasks"); do
    shard="scores.$job.$k.tsv"
    # Shard k holds paths floor((k-1)*n/N) to floor(k*n/N), as qv score --shard cuts them.
    first=$(( (k - 1) * paths / tasks ))
    expected=$(( k * paths / tasks - first ))
    if [ ! -f "$shard" ]; then
        echo "shard $k of $tasks: no $shard (its task failed, was killed or never ran; see its log)" >&2
        incomplete=1
    elif [ -s "$shard" ] && [ "$(tail -c 1 "$shard" | od -An -c | tr -d ' ')" != '\n' ]; then
        echo "shard $k of $tasks: $shard does not end in a newline (cut short)" >&2
        incomplete=1
    elif rows=$(( $(wc -l < "$shard") - 1 )); [ "$rows" -ne "$expected" ]; then
        echo "shard $k of $tasks: $shard holds $rows rows where its share is $expected" >&2
        incomplete=1
    elif ! tail -n +2 "$shard" | cut -f 1 | cmp -s - <(tail -n +$((first + 1)) "$listed" | head -n "$expected"); then
        echo "shard $k of $tasks: $shard holds other paths than its share of $paths_file" \
            "(another run's, or the list changed since)" >&2
        incomplete=1
    fi
done
if [ "$incomplete" -ne 0 ]; then
    echo "scores.tsv not written: shards are missing rows" >&2
    exit 1
fi
{
    head -n 1 "scores.$job.1.tsv"
    for k in $(seq "$tasks"); do tail -n +2 "scores.$job.$k.tsv"; done
} > scores.tsv.part
mv -f scores.tsv.part scores.tsv
for k in $(seq "$tasks"); do rm -f "scores.$job.$k.tsv"; done
