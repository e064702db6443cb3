"""Statistics the quality benches share: ranks with ties, Spearman, AUC, and
the per-target figures of merit of a score that ranks a target's models
(Spearman against TM-score, best model picked, TM lost by the pick).

Every score handed in here is higher-is-better; callers negate energies and z.
"""
import math

import numpy as np


def ranks(values):
    """Ranks from 1, ties given their mean rank."""
    values = np.asarray(values, float)
    order = np.argsort(values, kind="stable")
    out = np.empty(len(values))
    sorted_values = values[order]
    i = 0
    while i < len(order):
        j = i
        while j + 1 < len(order) and sorted_values[j + 1] == sorted_values[i]:
            j += 1
        out[order[i:j + 1]] = (i + j) / 2 + 1
        i = j + 1
    return out


def spearman(x, y):
    """Spearman's rho with mean ranks for ties; nan when either side is constant."""
    rx, ry = ranks(x), ranks(y)
    rx, ry = rx - rx.mean(), ry - ry.mean()
    den = math.sqrt(float((rx * rx).sum() * (ry * ry).sum()))
    return float((rx * ry).sum() / den) if den > 0 else float("nan")


def auc(scores, positive):
    """Probability that a positive scores above a negative (ties count half)."""
    positive = np.asarray(positive, bool)
    n1, n0 = int(positive.sum()), int((~positive).sum())
    if n1 == 0 or n0 == 0:
        return float("nan")
    r = ranks(scores)
    return float((r[positive].sum() - n1 * (n1 + 1) / 2) / (n1 * n0))


def pick_figures(score, tm):
    """(Spearman, best picked 0/1, TM lost) of one target's models.

    The pick is the model the score ranks first; when several tie for first,
    the figure is their mean, so a constant score earns no luck."""
    score, tm = np.asarray(score, float), np.asarray(tm, float)
    top = score == score.max()
    lost = float((tm.max() - tm[top]).mean())
    picked = float((tm[top] == tm.max()).mean())
    return spearman(score, tm), picked, lost


def nanmean(values):
    values = [v for v in values if not math.isnan(v)]
    return sum(values) / len(values) if values else float("nan")
