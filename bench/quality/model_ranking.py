#!/usr/bin/python3
"""How well one column of `qv score` ranks the models of each target, on the
CASP12 server models (natives left out) and the CASP15 models of four
predictors: per target, Spearman of the column against TM-score, whether the
model it ranks first is the best by TM, and the TM lost by that pick; the
means over targets.

The column is lower-is-better (energies, z) unless --higher-is-better.
It ranks by the column as qv score prints it: z has three decimals, and the
ties that rounding makes move the figures a little (CASP15 z: 0.274 here,
0.270 by `qv eval --rank-by z`, which ranks by the full z).
Scores come from the build tree's qv, or from a TSV of `qv score` given with
--scores (its paths relative to the decoy folder or absolute).

    bench/quality/model_ranking.py [--decoys ../shared/data/decoys] [--qv build/qv] [--data data]
                           [--column calQVSCB4_z] [--higher-is-better] [--scores scores.tsv]
"""
import argparse
import csv
import io
import subprocess
from pathlib import Path

from rank_statistics import spearman

ROOT = Path(__file__).resolve().parents[2]


def decoy_sets(decoys):
    """{set: [(target, tm, path)]}: CASP12 models without natives, CASP15 models."""
    sets = {}
    rows = csv.DictReader(open(decoys / "casp12/labels.tsv"), delimiter="\t")
    sets["CASP12"] = [(r["target"], float(r["tm_score"]), decoys / "casp12" / (r["model"] + ".gz"))
                      for r in rows if r["native"] == "0"]
    rows = csv.DictReader(open(decoys / "casp15/labels.tsv"), delimiter="\t")
    sets["CASP15"] = [(r["target"], float(r["tm_score"]), decoys / "casp15" / r["model"]) for r in rows]
    return sets


def scored(paths, args):
    """{path: row of qv score}."""
    if args.scores:
        text = Path(args.scores).read_text()
    else:
        run = subprocess.run([args.qv, "score", "-q", "--data", args.data, *map(str, paths)],
                             capture_output=True, text=True)
        if run.returncode not in (0, 1):
            raise SystemExit("qv score failed (%d): %s" % (run.returncode, run.stderr))
        text = run.stdout
    rows = {}
    for row in csv.DictReader(io.StringIO(text), delimiter="\t"):
        path = Path(row["path"])
        rows[str(path if path.is_absolute() else (Path(args.decoys) / path))] = row
        rows[row["path"]] = row
    return rows


def figures(models, rows, column, higher):
    by_target = {}
    for target, tm, path in models:
        row = rows.get(str(path))
        if row is None or row.get("status") != "ok" or row.get(column, "") == "":
            continue
        value = float(row[column])
        by_target.setdefault(target, []).append((tm, -value if higher else value))
    rhos, picked, lost = [], [], []
    for target, ms in sorted(by_target.items()):
        if len(ms) < 2:
            continue
        tms = [tm for tm, _ in ms]
        # Lower is better: Spearman of -value against TM.
        rho = spearman([-v for _, v in ms], tms)
        if rho == rho:
            rhos.append(rho)
        chosen = min(ms, key=lambda m: m[1])[0]
        picked.append(chosen == max(tms))
        lost.append(max(tms) - chosen)
    return len(by_target), sum(rhos) / len(rhos), sum(picked), len(picked), sum(lost) / len(lost)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--decoys", default=str(ROOT.parent / "shared/data/decoys"))
    parser.add_argument("--qv", default=str(ROOT / "build/qv"))
    parser.add_argument("--data", default=str(ROOT / "data"))
    parser.add_argument("--column", default="calQVSCB4_z")
    parser.add_argument("--higher-is-better", dest="higher", action="store_true")
    parser.add_argument("--scores", help="a TSV of qv score instead of running it")
    args = parser.parse_args()
    sets = decoy_sets(Path(args.decoys))
    rows = scored([p for models in sets.values() for _, _, p in models], args)
    print("column %s (%s is better)" % (args.column, "higher" if args.higher else "lower"))
    print("| set | targets | mean Spearman vs TM | best model picked | mean TM lost |")
    print("|---|---|---|---|---|")
    for name, models in sets.items():
        targets, rho, picked, of, lost = figures(models, rows, args.column, args.higher)
        print("| %s | %d | %.3f | %d/%d | %.3f |" % (name, targets, rho, picked, of, lost))


if __name__ == "__main__":
    main()
