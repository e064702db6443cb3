#!/usr/bin/python3
"""The ranking figures docs/profile-and-report.md quotes, made again with qv
eval on the CASP12 and CASP15 decoys and the repository's tables: calQVSCB4's
mean Spearman correlation with TM-score within a target, ranked by z and by
energy per residue. A change of tables or of the statistic shows as a
difference here rather than as a stale sentence.

Usage: ranking_figures_check.py SOURCE_DIR QV SHARED_DIR
Exits 77 (skipped) when the decoys are not there.
"""
import csv
import io
import re
import subprocess
import sys
from pathlib import Path


def mean_rho(qv, data, decoys, rank_by):
    run = subprocess.run([qv, "eval", "--labels", str(decoys / "labels.tsv"), "--models", str(decoys),
                          "--data", str(data), "--rank-by", rank_by], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit("qv eval --rank-by %s on %s failed (%d): %s" % (rank_by, decoys, run.returncode, run.stderr))
    rows = csv.DictReader(io.StringIO("".join(l for l in run.stdout.splitlines(True) if not l.startswith("#"))),
                          delimiter="\t")
    (row,) = [r for r in rows if r["program"] == "calQVSCB4" and r["target"] == "all"]
    return row["rho_tm_score"]


def main():
    source, qv, shared = Path(sys.argv[1]), sys.argv[2], Path(sys.argv[3])
    decoys = shared / "data/decoys"
    if not all((decoys / name / "labels.tsv").is_file() for name in ("casp12", "casp15")):
        print("no CASP12 and CASP15 decoys in %s: skipped" % decoys)
        return 77
    text = (source / "docs/profile-and-report.md").read_text()
    quoted = re.findall(r"\((\d\.\d{3}) and (\d\.\d{3}), against (\d\.\d{3}) and (\d\.\d{3})",
                        " ".join(text.split()))
    if len(quoted) != 1:
        sys.exit("profile-and-report.md: %d sentences of ranking figures, not one" % len(quoted))
    made = tuple(mean_rho(qv, source / "data", decoys / name, rank_by)
                 for rank_by in ("z", "per-residue") for name in ("casp12", "casp15"))
    if quoted[0] != made:
        sys.exit("profile-and-report.md quotes z %s and %s, per residue %s and %s; qv eval gives %s and %s, %s and %s"
                 % (quoted[0] + made))
    print("ranking figures as quoted:", *made)
    return 0


if __name__ == "__main__":
    sys.exit(main())
