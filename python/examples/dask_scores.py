"""Scores structure files on a Dask cluster of two worker processes on this
machine and writes a row per file with the columns of `qv score`'s header
(numbers unrounded, an empty field for None):

    python3 dask_scores.py DATA_FOLDER PATHS_FILE > scores.tsv

Its exit status is `qv score`'s: 0 all scored, 1 some rows say failed, 3 rows missing.

PATHS_FILE names one structure file a line, read as `qv score @PATHS_FILE`
reads it (blank lines and lines starting with # skipped, spaces and tabs
around a path trimmed); a list that names no file is a failed run, as it is
for `qv score`. Text fields are the bytes `qv score` writes (a path that is
not UTF-8 too), escaped as it escapes them (backslash, tab and line breaks
as \\\\, \\t, \\n and \\r), so that a path holding a tab never splits a
row. A qv.Tables pickles as its folder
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
    return [score.to_dict(program="both", as_bytes=True) for score in tables.score_many(paths, threads=1)]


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
    text = b"" if value is None else value if isinstance(value, bytes) else str(value).encode()
    return text.replace(b"\\", b"\\\\").replace(b"\t", b"\\t").replace(b"\n", b"\\n").replace(b"\r", b"\\r").replace(b"\0", b"\\0")


def tsv(rows):
    columns = list(rows[0])
    lines = [[c.encode() for c in columns]] + [[tsv_field(row[c]) for c in columns] for row in rows]
    return b"".join(b"\t".join(line) + b"\n" for line in lines)


def write_out(data):
    # Straight to the file descriptor: a closed standard output (where
    # sys.stdout is None) or a failed write is an OSError here, not a flush
    # Python retries, and fails again, at exit.
    view = memoryview(data)
    while view:
        view = view[os.write(1, view):]


def main(data, paths_file):
    """The exit status of `qv score`: 0 when every row is ok, 1 when some say failed, 3 when the run
    failed and the table was not written whole."""
    try:
        try:
            os.fstat(1)  # no cluster started for a table that has nowhere to go
        except OSError as closed:
            raise OSError(f"cannot write the rows to standard output ({closed.strerror})") from None
        paths = read_list(paths_file)
        if not paths:
            raise ValueError(f"no structure files given or found in {paths_file}")
        tables = qv.Tables(Path(data).resolve())  # absolute: the workers load it again
        with local_cluster() as cluster, distributed.Client(cluster) as client:
            rows = score_on_cluster(client, tables, paths)
        write_out(tsv(rows))
    except Exception as error:  # noqa: BLE001 - any failure here leaves rows missing
        print(f"dask_scores.py: {error}", file=sys.stderr)
        return 3
    return 0 if all(row["status"] == b"ok" for row in rows) else 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
