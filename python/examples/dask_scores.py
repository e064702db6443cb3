"""Scores structure files on a Dask cluster of two worker processes on this
machine and writes a row per file with the columns of `qv score`'s header
(numbers unrounded, an empty field for None):

    python3 dask_scores.py DATA_FOLDER PATHS_FILE > scores.tsv

Its exit status is `qv score`'s: 0 all scored, 1 some rows say failed, 3 rows missing.

PATHS_FILE names one structure file a line, read as `qv score @PATHS_FILE`
reads it (blank lines and lines starting with # skipped, spaces and tabs
around a path trimmed); text fields are escaped as `qv score` escapes them
(backslash, tab and line breaks as \\\\, \\t, \\n and \\r), so that a path
holding a tab never splits a row. A qv.Tables pickles as its folder
and programs, so the tables reach each worker as a few bytes and each worker
process loads them once, however many tasks it runs.
"""
import os
import sys
from pathlib import Path

import distributed

import qv


def score_chunk(paths, tables):
    # A task costs the scheduler milliseconds: each scores a chunk of files.
    return [score.to_dict(program="both") for score in tables.score_many(paths, threads=1)]


def score_on_cluster(client, tables, paths, chunk_size=16):
    """The rows of `paths`, in their order."""
    shared = client.scatter(tables, broadcast=True)  # one copy per worker
    chunks = [paths[k : k + chunk_size] for k in range(0, len(paths), chunk_size)]
    futures = client.map(score_chunk, chunks, tables=shared)
    return [row for rows in client.gather(futures) for row in rows]


def local_cluster():
    # No dashboard: it would need bokeh and a port of its own.
    return distributed.LocalCluster(n_workers=2, processes=True, threads_per_worker=1, dashboard_address=None)


def read_list(paths_file):
    paths = []
    for line in Path(paths_file).read_bytes().split(b"\n"):
        line = line.removesuffix(b"\r")  # each line is a path, spaces and all
        if line and not line.startswith(b"#"):
            paths.append(os.fsdecode(line))  # any bytes a file name may hold
    return paths


def tsv_field(value):
    # Bytes of a file name that are not UTF-8 come out as U+FFFD.
    text = "" if value is None else os.fsencode(str(value)).decode("utf-8", "replace")
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r").replace("\0", "\\0")


def write_tsv(rows, out):
    columns = list(rows[0]) if rows else []
    out.write("\t".join(columns) + "\n")
    for row in rows:
        out.write("\t".join(tsv_field(row[c]) for c in columns) + "\n")


def main(data, paths_file):
    """The exit status of `qv score`: 0 when every row is ok, 1 when some say failed, 3 when the run
    failed and the table was not written whole."""
    try:
        paths = read_list(paths_file)
        tables = qv.Tables(Path(data).resolve())  # absolute: the workers load it again
        with local_cluster() as cluster, distributed.Client(cluster) as client:
            rows = score_on_cluster(client, tables, paths)
        sys.stdout.reconfigure(encoding="utf-8")
        write_tsv(rows, sys.stdout)
        sys.stdout.flush()
    except Exception as error:  # noqa: BLE001 - any failure here leaves rows missing
        print(f"dask_scores.py: {error}", file=sys.stderr)
        return 3
    return 0 if all(row["status"] == "ok" for row in rows) else 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
