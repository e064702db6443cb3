#!/usr/bin/env python3
"""The quality benchmarks' statistics (bench/quality/rank_statistics.py)
against their definitions: the AUC from rank sums against the pairwise count
it stands for, ranks with ties, Spearman's rho against its closed form for
distinct values, and nan wherever a figure is undefined.
Usage: bench_statistics_check.py SOURCE_DIR"""
import math
import random
import sys
from pathlib import Path

sys.path.insert(0, str(Path(sys.argv[1]) / "bench" / "quality"))
from rank_statistics import auc, pearson, ranks, spearman  # noqa: E402

failures = []


def check(label, got, want):
    same = (math.isnan(got) and math.isnan(want)) if isinstance(want, float) and math.isnan(want) else \
        math.isclose(got, want, rel_tol=1e-12, abs_tol=1e-12)
    if not same:
        failures.append(f"{label}: got {got!r}, want {want!r}")


def pairwise_auc(lower, higher):
    wins = sum(1.0 if a < b else 0.5 if a == b else 0.0 for a in lower for b in higher)
    return wins / (len(lower) * len(higher))


# Fixed cases: groups apart either way, all tied, one each, empty groups.
for label, lower, higher, want in [
    ("apart", [1, 2], [3, 4, 5], 1.0),
    ("apart the other way", [3, 4, 5], [1, 2], 0.0),
    ("all tied", [2, 2], [2, 2, 2], 0.5),
    ("one each, tied", [7], [7], 0.5),
    ("interleaved", [1, 3], [2, 4], 0.75),
    ("no lower group", [], [1], math.nan),
    ("no higher group", [1], [], math.nan),
]:
    check(f"auc {label}", auc(lower, higher), want)

# Random groups with many ties, against the pairwise count.
rng = random.Random(7)
for case in range(200):
    lower = [rng.randint(0, 6) for _ in range(rng.randint(1, 12))]
    higher = [rng.randint(0, 6) for _ in range(rng.randint(1, 12))]
    check(f"auc random case {case} {lower} {higher}", auc(lower, higher), pairwise_auc(lower, higher))

if ranks([3, 1, 3, 2, 3]) != [4.0, 1.0, 4.0, 2.0, 4.0]:
    failures.append(f"ranks with ties: {ranks([3, 1, 3, 2, 3])}")

# Spearman for distinct values: 1 - 6 sum d^2 / (n (n^2 - 1)).
for case in range(50):
    n = rng.randint(3, 15)
    x, y = rng.sample(range(100), n), rng.sample(range(100), n)
    rx, ry = ranks(x), ranks(y)
    closed = 1 - 6 * sum((a - b) ** 2 for a, b in zip(rx, ry)) / (n * (n * n - 1))
    check(f"spearman random case {case}", spearman(x, y), closed)
check("spearman of a monotone map", spearman([1, 2, 3, 4], [1, 8, 27, 64]), 1.0)
check("spearman reversed", spearman([1, 2, 3], [9, 5, 1]), -1.0)
check("spearman of a constant", spearman([1, 2, 3], [4, 4, 4]), math.nan)

check("pearson of a line", pearson([1, 2, 3], [-1, -3, -5]), -1.0)
# Deviations (-1.5, -0.5, 0.5, 1.5) and (-1.75, 0.25, -0.75, 2.25).
check("pearson", pearson([1, 2, 3, 4], [1, 3, 2, 5]), 5.5 / math.sqrt(5 * 8.75))
check("pearson of one pair", pearson([1], [2]), math.nan)

if failures:
    print("\n".join(failures), file=sys.stderr)
    sys.exit(1)
print("rank statistics agree with their definitions")
