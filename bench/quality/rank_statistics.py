"""The figures the quality benchmarks print, computed one way for all of them.

Plain Python over sequences (lists or numpy arrays alike); nan where a
figure is undefined (an empty group, a constant sequence).
"""
import math


def ranks(values):
    """Ranks from 1, ties sharing their mean rank."""
    values = list(values)
    order = sorted(range(len(values)), key=lambda i: values[i])
    out = [0.0] * len(values)
    i = 0
    while i < len(order):
        j = i
        while j + 1 < len(order) and values[order[j + 1]] == values[order[i]]:
            j += 1
        for k in range(i, j + 1):
            out[order[k]] = (i + j) / 2 + 1
        i = j + 1
    return out


def pearson(x, y):
    """Pearson's r of two sequences of the same length."""
    x, y = [float(v) for v in x], [float(v) for v in y]
    n = len(x)
    if n < 2:
        return math.nan
    mx, my = sum(x) / n, sum(y) / n
    sxy = sum((a - mx) * (b - my) for a, b in zip(x, y))
    sxx = sum((a - mx) ** 2 for a in x)
    syy = sum((b - my) ** 2 for b in y)
    return sxy / math.sqrt(sxx * syy) if sxx > 0 and syy > 0 else math.nan


def spearman(x, y):
    """Spearman's rank correlation: Pearson's r of the ranks, ties at their mean rank."""
    return pearson(ranks(x), ranks(y))


def auc(lower, higher):
    """The chance that a value drawn from `lower` is below one drawn from
    `higher`, ties counting half: the area under the ROC curve of telling the
    two apart by value. From the rank sum, so large groups cost a sort."""
    lower, higher = list(lower), list(higher)
    if not lower or not higher:
        return math.nan
    r = ranks(higher + lower)
    n = len(higher)
    return (sum(r[:n]) - n * (n + 1) / 2) / (n * len(lower))


def pick_figures(score, tm):
    """(Spearman, best picked 0..1, TM lost) of one target's models, the
    score higher-is-better. The pick is the model the score ranks first; when
    several tie for first the figures are their mean, so a constant score
    earns no luck."""
    score, tm = [float(v) for v in score], [float(v) for v in tm]
    top = max(score)
    tied = [t for s, t in zip(score, tm) if s == top]
    best = max(tm)
    lost = sum(best - t for t in tied) / len(tied)
    picked = sum(1.0 for t in tied if t == best) / len(tied)
    return spearman(score, tm), picked, lost


def nanmean(values):
    """The mean of the values that are numbers; nan when there are none."""
    values = [v for v in values if not math.isnan(v)]
    return sum(values) / len(values) if values else math.nan
