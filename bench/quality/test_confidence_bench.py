#!/usr/bin/python3
"""Checks of the confidence benches' own arithmetic, against independent
definitions (scipy, pair counting, hand-worked fixtures), so a figure they
print is not the artefact of a rank or parsing slip.

    /usr/bin/python3 -m unittest bench/quality/test_confidence_bench.py
"""
import itertools
import sys
import tempfile
import unittest
from pathlib import Path

import numpy as np
from scipy import stats

sys.path.insert(0, str(Path(__file__).resolve().parent))
import bfactor_confidence as bc  # noqa: E402
import confidence_residues as cr  # noqa: E402
import rank_statistics as rs  # noqa: E402


def pdb_text(residues):
    """ATOM records for [(chain, number, name, [(atom, B, (x, y, z))])]."""
    lines, serial = [], 1
    for chain, number, name, atoms in residues:
        for atom, b, (x, y, z) in atoms:
            lines.append("ATOM  %5d %-4s %3s %s%4d    %8.3f%8.3f%8.3f  1.00%6.2f           %s" % (
                serial, (" " + atom) if len(atom) < 4 else atom, name, chain, number, x, y, z, b, atom[0]))
            serial += 1
    return "\n".join(lines) + "\nEND\n"


class RankingStats(unittest.TestCase):
    CASES = [  # (score, tm): ties on either side, a constant side, reversed order
        ([1, 2, 3, 4], [0.1, 0.2, 0.3, 0.4]),
        ([1, 2, 2, 4, 5], [0.5, 0.1, 0.3, 0.3, 0.9]),
        ([3, 3, 3, 1], [0.2, 0.4, 0.4, 0.9]),
        ([5, 4, 3, 2, 1], [0.1, 0.2, 0.3, 0.4, 0.5]),
        ([0.7, 0.1, 0.7, 0.2, 0.9, 0.1], [0.3, 0.3, 0.8, 0.1, 0.6, 0.2]),
    ]

    def test_spearman_matches_scipy_with_ties(self):
        for score, tm in self.CASES:
            self.assertAlmostEqual(rs.spearman(score, tm), stats.spearmanr(score, tm).correlation, places=12)
        self.assertTrue(np.isnan(rs.spearman([1, 1, 1], [0.1, 0.2, 0.3])))

    def test_auc_is_the_share_of_positive_negative_pairs_ordered_ties_half(self):
        for score, tm in self.CASES:
            positive = np.asarray(tm) >= 0.3
            if positive.all() or not positive.any():
                continue
            pairs = [1.0 if p > n else 0.5 if p == n else 0.0
                     for p, n in itertools.product(np.asarray(score)[positive], np.asarray(score)[~positive])]
            self.assertAlmostEqual(cr.auc_of(score, positive), sum(pairs) / len(pairs), places=12)

    def test_pick_shares_a_tie_for_first_between_the_tied(self):
        # the two tied for first have tm 0.4 (the best) and 0.2
        spearman, picked, lost = rs.pick_figures([3, 3, 1], [0.4, 0.2, 0.3])
        self.assertEqual(picked, 0.5)
        self.assertAlmostEqual(lost, 0.1)
        self.assertEqual(rs.pick_figures([1, 3, 2], [0.1, 0.9, 0.5])[1:], (1.0, 0.0))


class BfactorConfidence(unittest.TestCase):
    def read(self, residues, raw=None):
        with tempfile.NamedTemporaryFile("w", suffix=".pdb", delete=False) as f:
            f.write(raw if raw is not None else pdb_text(residues))
        try:
            return bc.read_residues(f.name)
        finally:
            Path(f.name).unlink()

    @staticmethod
    def model(b_of):
        """Two residues; b_of(residue index, atom index) gives each atom's B."""
        return [("A", i + 1, "GLY", [(a, b_of(i, k), (3.8 * i, k, 0.0)) for k, a in enumerate(("N", "CA", "C", "O"))])
                for i in range(2)]

    def test_scale_rule(self):
        cases = [  # (B of residue i atom k, scale, CA pLDDTs)
            (lambda i, k: 60.0 + 30 * i, "0-100", [60.0, 90.0]),
            (lambda i, k: 0.6 + 0.3 * i, "0-1", [60.0, 90.0]),
            (lambda i, k: 0.5 + 0.5 * i, "0-1", [50.0, 100.0]),  # a largest value of exactly 1
            (lambda i, k: 0.0, None, None),
            (lambda i, k: 1.0, None, None),
            (lambda i, k: 20.0 + 100 * i, None, None),  # above 100: experimental
            (lambda i, k: 1.0 + 0.5 * i, "0-100", [1.0, 1.5]),  # one value above 1: the 0-100 scale
        ]
        for b_of, scale, plddt in cases:
            residues = self.read(self.model(b_of))
            self.assertEqual(bc.scale_of(residues)[0], scale)
            got = bc.confidence(residues, "ca")
            if plddt is None:
                self.assertIsNone(got)
            else:
                np.testing.assert_allclose(got, plddt)

    def test_ca_and_mean_readings_differ_when_atoms_differ_and_hydrogens_are_left_out(self):
        residues = self.model(lambda i, k: 80.0 + 4 * k)  # N 80, CA 84, C 88, O 92
        residues[0][3].append(("H", 0.0, (0.0, 0.0, 1.0)))
        read = self.read(residues)
        np.testing.assert_allclose(bc.confidence(read, "ca"), [84.0, 84.0])
        np.testing.assert_allclose(bc.confidence(read, "mean"), [86.0, 86.0])

    def test_a_record_cut_before_its_b_factor_leaves_that_residue_out_only(self):
        text = pdb_text(self.model(lambda i, k: 70.0 + 10 * i))
        text += "ATOM      9  N   GLY A   3      11.400   0.000\n"
        read = self.read(None, raw=text)
        self.assertEqual(bc.scale_of(read)[0], "0-100")
        self.assertEqual(bc.mean_confidence(read, "ca"), 75.0)
        self.assertEqual([r["mean_b"] for r in read], [70.0, 80.0, None])


class ResidueTruth(unittest.TestCase):
    def test_alignment_skips_an_insertion_and_keeps_a_substitution(self):
        self.assertEqual(cr.align("ACDEFGH", "ACEFGW"), [(0, 0), (1, 1), (3, 2), (4, 3), (5, 4), (6, 5)])
        self.assertEqual(cr.align("MKV", "MKV"), [(0, 0), (1, 1), (2, 2)])

    def test_ca_lddt_on_a_hand_worked_fixture(self):
        state = np.array([[0.0, 0, 0], [3.8, 0, 0], [7.6, 0, 0], [40.0, 0, 0]])
        np.testing.assert_allclose(cr.ca_lddt(state, state)[:3], 1.0)
        self.assertTrue(np.isnan(cr.ca_lddt(state, state)[3]))  # no neighbour within 15 A
        # residue 3 moved along the line by d: each of its two pairs is off by d,
        # kept at the thresholds (0.5, 1, 2, 4) above d; residues 1 and 2 keep their exact pair
        for shift, kept in [(0.7, 3), (1.5, 2), (3.5, 1), (5.0, 0)]:
            model = state.copy()
            model[2, 0] += shift
            np.testing.assert_allclose(cr.ca_lddt(model, state)[:3],
                                       [(4 + kept) / 8, (4 + kept) / 8, 2 * kept / 8], err_msg="shift %g" % shift)

if __name__ == "__main__":
    unittest.main()
