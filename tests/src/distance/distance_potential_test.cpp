// Reference state, potential table and the sum of the potential over atom pairs.
#include "distance/distance_potential.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "distance/atom_types.hpp"
#include "distance/distance_counts.hpp"
#include "distance/pair_sum.hpp"
#include "support/count_files.hpp"
#include "support/pdb_records.hpp"

using qv::testing::makeAtom;

namespace {

// Bins are half a unit wide and numbered 0 to 30, so this one has its middle at 15.25. Its counts
// and reference value are what each other bin is divided by in the potential.
constexpr int kLast = 30;

// Representative distance of bin b: its middle.
double binMiddle(int b) { return 0.5 * b + 0.25; }

// Nres has to be set before BuildRefState runs, because the reference sums over separations n from
// 1 to Nres - 1. Changing it afterwards would leave refstate as built for the old length.
qv::DistanceState stateWithResidues(std::int32_t residues) {
  qv::DistanceState state;
  qv::setupDistanceTables(state);
  state.Nres = residues;
  qv::BuildRefState(state);
  return state;
}

// ---------------------------------------------------------------------------
// Reference state

TEST(RefState, ZeroInEveryBinWithoutTwoResidues) {
  // With fewer than two residues there is no n from 1 to Nres - 1, so the sum is empty and every
  // bin must be exactly 0.0, not merely small.
  for (std::int32_t residues : {0, 1}) {
    const qv::DistanceState state = stateWithResidues(residues);
    ASSERT_EQ(state.refstate.size(), 31u);
    for (int b = 0; b < 31; ++b) EXPECT_EQ(state.refstate[b], 0.0) << "Nres " << residues << ", bin " << b;
  }
}

TEST(RefState, TwoResiduesGiveOneGaussianChainTermPerBin) {
  const qv::DistanceState state = stateWithResidues(2);
  ASSERT_EQ(state.refstate.size(), 31u);
  for (int b = 0; b < 31; ++b) {
    const double r = binMiddle(b);
    // Only n = 1 remains, whose factor n^-1.5 is 1, and -3r²/920 is the same as -1.5r²/460. Bin 0
    // has r = 0.25, so its value is just under 0.0625.
    EXPECT_DOUBLE_EQ(state.refstate[b], r * r * std::exp(-1.5 * r * r / 460.0)) << "bin " << b;
    if (b > 0) {
      // r² exp(-1.5r²/460) climbs until r² = 460/1.5, about r = 17.5. The last middle, 15.25, lies
      // below that peak, so each bin must exceed the one before it.
      EXPECT_GT(state.refstate[b], state.refstate[b - 1]) << "bin " << b;
    }
  }
}

TEST(RefState, SumsOverEverySequenceSeparation) {
  for (std::int32_t residues : {3, 50}) {
    const qv::DistanceState state = stateWithResidues(residues);
    for (int b = 0; b < 31; ++b) {
      const double r = binMiddle(b);
      double expected = 0;
      // Three residues give the terms n = 1 and n = 2; fifty give 49 terms. Larger separations
      // weigh less but fall off more slowly with distance.
      for (int n = 1; n < residues; ++n)
        expected += std::pow(n, -1.5) * r * r * std::exp(-3 * r * r / (920.0 * n));
      // The tolerance is relative, since powers and exponents grouped differently may round
      // differently in the last digits.
      EXPECT_NEAR(state.refstate[b], expected, 1e-13 * expected) << "Nres " << residues << ", bin " << b;
    }
  }
}

// ---------------------------------------------------------------------------
// Potential table from hand-set counts

class Kbp : public ::testing::Test {
 protected:
  // Ten residues make every reference bin positive, so the division by R(b) is defined throughout.
  // The tests fill only a few cells and rely on all other counts starting at zero.
  Kbp() : state_(stateWithResidues(10)) {}
  double R(int b) const { return state_.refstate[b]; }
  qv::DistanceState state_;
};

TEST_F(Kbp, TenWhereAPairHasNoCountsInEitherOrder) {
  // Counts go into the order (5, 7) only, so the checks of (7, 5) below also show that the two
  // orders are pooled before a bin is judged empty.
  for (int b = 0; b < 31; ++b)
    if (b != 4) state_.countptr(5, 7, b) = 3;
  qv::BuildKBP(state_, state_.countptr);
  EXPECT_EQ(state_.kbp(5, 7, 4), 10.0);
  EXPECT_EQ(state_.kbp(7, 5, 4), 10.0);
  // A neighbouring bin with counts gets a real logarithm: N = 3 and L = 3 leave -log(R(30)/R(3)),
  // which is negative because the reference grows towards the last bin.
  EXPECT_NE(state_.kbp(5, 7, 3), 10.0);
  for (int b = 0; b < 31; ++b) {
    // These pairs have no counts in the last bin either, so the divisor L is 0 too. The result
    // must still be the fixed 10 and not the NaN of 0/0.
    EXPECT_EQ(state_.kbp(100, 120, b), 10.0);
    EXPECT_EQ(state_.kbp(158, 1, b), 10.0);
    // Type slots 0 and 159 are never filled.
    EXPECT_EQ(state_.kbp(0, 5, b), 0.0);
    EXPECT_EQ(state_.kbp(5, 159, b), 0.0);
    EXPECT_EQ(state_.kbp(159, 159, b), 0.0);
  }
}

TEST_F(Kbp, EqualCountsInABinAndTheLastBinLeaveTheReferenceRatio) {
  state_.countptr(5, 7, 3) = 4;
  state_.countptr(7, 5, 3) = 6;
  state_.countptr(5, 7, kLast) = 10;
  qv::BuildKBP(state_, state_.countptr);
  // Both orders are added: bin 3 holds 4 + 6 = 10 and the last bin 10 + 0 = 10. The observed ratio
  // is therefore 1 and only the reference part remains.
  EXPECT_DOUBLE_EQ(state_.kbp(5, 7, 3), -std::log(R(kLast) / R(3)));
  EXPECT_EQ(state_.kbp(7, 5, 3), state_.kbp(5, 7, 3));
  // The last bin is measured against itself, so the ratio is 1 in theory. Multiplying and dividing
  // by the same numbers may round, hence a tolerance instead of equality.
  EXPECT_NEAR(state_.kbp(5, 7, kLast), 0.0, 1e-15);
}

TEST_F(Kbp, MinusLogOfObservedOverReferenceRatio) {
  // Pair (20, 150): 1 + 2 counts in bin 0, 12 in the last bin.
  state_.countptr(20, 150, 0) = 1;
  state_.countptr(150, 20, 0) = 2;
  state_.countptr(150, 20, kLast) = 12;
  // Pair (9, 9): one cell, counted in both orders, so the factor 2 cancels.
  state_.countptr(9, 9, 17) = 2;
  state_.countptr(9, 9, kLast) = 8;
  qv::BuildKBP(state_, state_.countptr);
  // The pooled counts are 1 + 2 = 3 against 12, an observed ratio of 0.25. Dividing by the much
  // smaller reference ratio R(0)/R(30) gives a number above 1, so the potential is negative,
  // meaning more pairs than the reference expects.
  const double pair = -std::log((3.0 / 12.0) / (R(0) / R(kLast)));
  EXPECT_DOUBLE_EQ(state_.kbp(20, 150, 0), pair);
  EXPECT_EQ(state_.kbp(150, 20, 0), state_.kbp(20, 150, 0));
  // For equal types the same cell is read twice, 4 over 16, which is the same 0.25 as 2 over 8.
  EXPECT_DOUBLE_EQ(state_.kbp(9, 9, 17), -std::log((2.0 / 8.0) / (R(17) / R(kLast))));
}

TEST_F(Kbp, CountSumsBeyond32BitsStayExact) {
  // Each count fits in 32 bits but their sum, 4294967294, does not; wrapped to a signed 32-bit
  // value it would be -2 and the logarithm would be NaN.
  const std::int32_t most = std::numeric_limits<std::int32_t>::max();
  state_.countptr(5, 7, 2) = most;
  state_.countptr(7, 5, 2) = most;
  state_.countptr(5, 7, kLast) = 1;
  state_.countptr(7, 5, kLast) = 1;
  qv::BuildKBP(state_, state_.countptr);
  // A double holds this sum exactly, so the expected value loses nothing before the division.
  const double N = 2.0 * most, L = 2.0;
  EXPECT_DOUBLE_EQ(state_.kbp(5, 7, 2), -std::log((N / L) / (R(2) / R(kLast))));
}

// Every entry, for counts of every size (sums beyond 32 bits among them) and
// empty bins, is the one-entry formula with its operations in their order,
// bit for bit, however the build groups them.
TEST_F(Kbp, EveryEntryIsTheFormulaBitForBit) {
  std::mt19937_64 random(23);
  std::uniform_int_distribution<std::int32_t> small(0, 40),
      large(0, std::numeric_limits<std::int32_t>::max());
  std::uniform_int_distribution<int> kind(0, 9);
  for (int k = 1; k <= 158; ++k)
    for (int j = 1; j <= 158; ++j)
      for (int b = 0; b <= kLast; ++b) {
        // Of ten equally likely kinds, three give an empty cell, five a count from 0 to 40 and two
        // a count from the whole 32-bit range. The fixed seed keeps the table repeatable.
        const int what = kind(random);
        state_.countptr(k, j, b) = what < 3 ? 0 : what < 8 ? small(random) : large(random);
        // The last bin is kept at 1 or more in both orders, so L is at least 2 and the formula
        // below never divides by zero.
        if (b == kLast && state_.countptr(k, j, b) == 0) state_.countptr(k, j, b) = 1;
      }
  qv::BuildKBP(state_, state_.countptr);
  const double refLast = R(kLast);
  for (int i = 1; i <= 158; ++i)
    for (int j = i; j <= 158; ++j) {
      // One operand is widened before the addition; widening the finished sum would come too late
      // to prevent overflow.
      const std::int64_t L = std::int64_t{state_.countptr(j, i, kLast)} + state_.countptr(i, j, kLast);
      for (int b = 0; b <= kLast; ++b) {
        const std::int32_t c1 = state_.countptr(j, i, b), c2 = state_.countptr(i, j, b);
        const std::int64_t N = std::int64_t{c1} + c2;
        // The grouping matters: multiply by the last reference, divide by L, then by R(b). Another
        // order is equal on paper but can differ in the last bit.
        const double want =
            c1 == 0 && c2 == 0
                ? 10.0
                : -std::log(((static_cast<double>(N) * refLast) / static_cast<double>(L)) / R(b));
        // Comparing bits is stricter than ==, which treats 0.0 and -0.0 as equal. A last bin whose
        // ratio is exactly 1 yields -log(1), which is -0.0.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(state_.kbp(i, j, b)), std::bit_cast<std::uint64_t>(want))
            << i << " " << j << " " << b;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(state_.kbp(j, i, b)), std::bit_cast<std::uint64_t>(want))
            << j << " " << i << " " << b;
      }
    }
}

// ---------------------------------------------------------------------------
// Potential table from count files

std::int64_t someCounts(int k, int j, int b) {
  // The last bin is never empty, so every pair has a divisor. Other values run from 1 to 97 and
  // depend on the order of the types: (1, 2, 0) gives 36 and (2, 1, 0) gives 30.
  if (b != kLast && (k * 31 + j * 17 + b * 7) % 11 == 0) return 0;
  return 1 + (k * 7 + j * 13 + b * 5 + k * j) % 97;
}

TEST(KbpFromCountFile, TransposedFileGivesTheSamePotential) {
  qv::testing::TempDir dir;
  const auto build = [&](const std::string& name, auto counts) {
    qv::DistanceState state = stateWithResidues(7);
    const std::string path = (dir.path() / name).string();
    qv::testing::writeFile(path, qv::testing::distanceCountText(counts));
    qv::readDistanceCounts(state, path);
    qv::BuildKBP(state, state.countptr);
    return state;
  };
  const qv::DistanceState plain = build("plain.dat", someCounts);
  const qv::DistanceState transposed =
      build("transposed.dat", [](int k, int j, int b) { return someCounts(j, k, b); });

  // Without a difference in the input, equal potentials would prove nothing about pooling the two
  // orders.
  ASSERT_NE(plain.countptr(1, 2, 0), transposed.countptr(1, 2, 0)) << "the files should differ";
  long differing = 0, tens = 0;
  for (int i = 0; i < 160; ++i)
    for (int j = 0; j < 160; ++j)
      for (int b = 0; b < 31; ++b) {
        const double a = plain.kbp(i, j, b), t = transposed.kbp(i, j, b);
        if (std::bit_cast<std::uint64_t>(a) != std::bit_cast<std::uint64_t>(t)) ++differing;
        // A 10 needs zero counts in both orders, which happens only where i and j agree modulo 11.
        // At (11, 11, 0), for example, 31*11 + 17*11 = 528 = 48*11.
        if (a == 10.0) ++tens;
      }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(tens, 0) << "some pairs should lack counts";
}

// The two halves of the build that may run at once: each writes its own
// entries, never one of the other's, and together they write what the whole
// build writes, bit for bit.
TEST(KbpFromCountFile, HalvesTogetherWriteWhatTheWholeBuildWrites) {
  qv::testing::TempDir dir;
  const std::string path = (dir.path() / "counts.dat").string();
  qv::testing::writeFile(path, qv::testing::distanceCountText(someCounts));
  qv::AtomList atoms;
  for (int r = 0; r < 20; r += 3)
    for (int a = 0; a < 36; a += 2) atoms.push_back(makeAtom(qv::sTab3[r], qv::sTab4[a], r, a));
  // Each call starts from a fresh state and reads the counts again, so an entry that a half does
  // not write keeps its initial zero bits.
  const auto built = [&](int halves) {
    qv::DistanceState state = stateWithResidues(7);
    qv::readDistanceCounts(state, path);
    if (halves == 2) qv::BuildKBP(state, atoms);
    if (halves != 1) qv::BuildKBPHalf(state, atoms, 0);
    if (halves != 0) qv::BuildKBPHalf(state, atoms, 1);
    return state;
  };
  // 0: the first half alone, 1: the second alone, 2: the whole build.
  const qv::DistanceState first = built(0), second = built(1), whole = built(2);
  long firstOnly = 0, secondOnly = 0;
  for (int i = 0; i < 160; ++i)
    for (int j = 0; j < 160; ++j)
      for (int b = 0; b < 31; ++b) {
        const auto bits = [&](const qv::DistanceState& s) {
          return std::bit_cast<std::uint64_t>(s.kbp(i, j, b));
        };
        // Nonzero bits stand for a written entry. Testing the bits instead of the value lets a
        // result of -0.0 count as written too.
        ASSERT_FALSE(bits(first) != 0 && bits(second) != 0) << i << " " << j << " " << b;
        // As at most one side is nonzero here, the OR is simply the bits of whichever half wrote
        // the entry.
        EXPECT_EQ(bits(first) | bits(second), bits(whole)) << i << " " << j << " " << b;
        firstOnly += bits(first) != 0;
        secondOnly += bits(second) != 0;
      }
  // Both halves must contribute; otherwise one could do all the work and the checks above would
  // still pass.
  EXPECT_GT(firstOnly, 0);
  EXPECT_GT(secondOnly, 0);
}

// ---------------------------------------------------------------------------
// Sum over atom pairs

// ALA CB is type 5 and GLY CA type 37; kbp(5, 37, b) = b + 1, so the sum tells
// which bins were scored.
class PairSum : public ::testing::Test {
 protected:
  PairSum() {
    qv::setupDistanceTables(state_);
    for (int b = 0; b < 31; ++b) {
      // Both orders are set, so the score does not depend on which atom comes first in the list.
      // No reference state is needed, as the sum reads finished kbp values.
      state_.kbp(5, 37, b) = state_.kbp(37, 5, b) = b + 1.0;
      // A GLY CA pair scored by mistake adds 1000, which stands out against the 1 to 31 of the
      // intended pair.
      state_.kbp(37, 37, b) = 1000.0;
    }
  }
  // calKBP from 0.0; the plain sum must agree.
  double score(const qv::AtomList& atoms) {
    // Clearing the total first keeps one case's energy out of the next when a test calls this
    // repeatedly.
    state_.KBpotential = 0.0;
    qv::calKBP(state_, atoms);
    EXPECT_EQ(qv::sumPairPotentialPlain(state_, atoms, 0.0), state_.KBpotential) << "plain sum differs";
    return state_.KBpotential;
  }
  qv::DistanceState state_;
};

TEST_F(PairSum, DistanceDecidesTheBinAndTheCutOff) {
  // The bin is twice the distance, rounded down. 15.499 gives 30.998, so bin 30, while 15.5 would
  // give bin 31, one past the table; the cut-off keeps the index in range.
  ASSERT_EQ(state_.CUT, 15.499);
  struct Case {
    double distance;
    double energy;  // bin + 1, or 0 when not scored
  };
  const Case cases[] = {
      {0.0, 1},
      {0.4999, 1},
      {0.5, 2},
      {1.0, 3},
      {15.0, 31},
      {15.499, 31},  // exactly CUT: the square root gives it back exactly
      {std::nextafter(15.499, 16.0), 0},
      {15.5, 0},
      {40.0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(score({makeAtom("ALA ", "CB  ", 1, 0.0), makeAtom("GLY ", "CA  ", 2, c.distance)}), c.energy)
        << "distance " << c.distance;
    // The same distance again along z, now with the first atom at the larger coordinate, so the
    // sign of the difference must not matter.
    EXPECT_EQ(score({makeAtom("ALA ", "CB  ", 1, 0, 0, c.distance), makeAtom("GLY ", "CA  ", 2, 0, 0, 0)}),
              c.energy)
        << "distance " << c.distance << " along z";
  }
}

TEST_F(PairSum, AtomsOfOneResidueNeverPair) {
  // The residue key alone decides: the names differ here, yet nothing is scored. With keys 3 and 4
  // the same distance of 1.0 falls in bin 2 and scores 3.
  EXPECT_EQ(score({makeAtom("ALA ", "CB  ", 3, 0.0), makeAtom("GLY ", "CA  ", 3, 1.0)}), 0.0);
  EXPECT_EQ(score({makeAtom("ALA ", "CB  ", 3, 0.0), makeAtom("GLY ", "CA  ", 4, 1.0)}), 3.0);
  // Atoms of one key apart in the list are not paired either.
  EXPECT_EQ(score({makeAtom("ALA ", "CB  ", 3, 0.0), makeAtom("HOH ", "O   ", 4, 9.0),
                   makeAtom("GLY ", "CA  ", 3, 1.0)}),
            0.0);
}

TEST_F(PairSum, AtomsWithoutATypeAreSkipped) {
  const qv::AtomList atoms = {
      makeAtom("ALA ", "CB  ", 1, 0.0), makeAtom("ALA ", "H   ", 2, 0.5), makeAtom("GLY ", "OXT ", 3, 1.5),
      makeAtom("HOH ", "O   ", 4, 2.0), makeAtom("GLY ", "CB  ", 5, 2.5), makeAtom("GLY ", "CA  ", 6, 1.0),
  };
  // Only the first and last atoms have types, and they lie 1.0 apart, which is bin 2 and energy 3.
  EXPECT_EQ(score(atoms), 3.0);
}

TEST_F(PairSum, PairsWithoutANumberDistanceAreSkipped) {
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    // The bad value sits once in x and once in y, and the atoms holding it also face a valid GLY
    // CA, where a scored pair would add 1000. Only the first and last atoms give a usable
    // distance. NaN fails every ordered comparison, so a pair must be accepted for being within
    // the cut-off, not rejected for being beyond it.
    const qv::AtomList atoms = {makeAtom("ALA ", "CB  ", 1, 0.0), makeAtom("GLY ", "CA  ", 2, bad),
                                makeAtom("GLY ", "CA  ", 3, 0, bad), makeAtom("GLY ", "CA  ", 4, 1.0)};
    EXPECT_EQ(score(atoms), 3.0) << "coordinate " << bad;
  }
}

// The fast sum adds exactly the terms of the plain one in the same order: on
// a dense cloud, where every pair is near, and on a long chain, where most of
// the list lies beyond the cut-off of any one atom.
TEST(PairSumFast, EqualsThePlainSumBitForBit) {
  qv::DistanceState state;
  qv::setupDistanceTables(state);
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> scale(-3, 3);
  // Terms of mixed sign and sizes up to about a thousand make rounding depend on the order of
  // addition, so a reordered sum is likely to show.
  for (int i = 1; i <= 158; ++i)
    for (int j = 1; j <= 158; ++j)
      for (int b = 0; b < 31; ++b) state.kbp(i, j, b) = unit(random) * std::pow(10.0, scale(random));

  const auto thousandths = [](double v) { return std::round(v * 1000) / 1000; };
  for (const bool chain : {false, true})
    for (std::uint64_t seed : {1u, 2u, 3u}) {
      std::mt19937_64 pick(seed);
      std::uniform_real_distribution<double> coordinate(0.0, 25.0), jitter(-1.0, 1.0);
      std::uniform_int_distribution<int> residue(0, 20), name(0, 37), step(0, 2);
      qv::AtomList atoms;
      std::int32_t resid = 1;
      double y = 0, z = 0;
      for (int n = 0; n < 700; ++n) {
        // The key advances about once in three atoms and can reach at most 701, so it never meets
        // the keys from 9001 up used for the special atoms.
        resid += step(pick) == 0;  // runs of atoms share a residue key
        const int r = residue(pick), a = name(pick);
        const char* resname = r < 20 ? qv::sTab3[r] : "HOH ";
        const char* atomname = a < 36 ? qv::sTab4[a] : a == 36 ? "H   " : "OXT ";
        if (chain) {
          y = std::clamp(y + jitter(pick), -8.0, 8.0);
          z = std::clamp(z + jitter(pick), -8.0, 8.0);
          // x grows by about 0.7 per atom, so the chain stretches to nearly 490 while y and z stay
          // within 8 of the axis.
          atoms.push_back(makeAtom(resname, atomname, resid, thousandths(0.7 * n + 0.5 * jitter(pick)),
                                   thousandths(y), thousandths(z)));
        } else {
          atoms.push_back(makeAtom(resname, atomname, resid, thousandths(coordinate(pick)),
                                   thousandths(coordinate(pick)), thousandths(coordinate(pick))));
        }
        if (n == 350)
          atoms.push_back(makeAtom("GLY ", "CA  ", 9003, std::numeric_limits<double>::quiet_NaN(), 1, 1));
      }
      // A pair at exactly the cut-off.
      atoms.push_back(makeAtom("ALA ", "CB  ", 9001, 0.0, atoms[0].y, atoms[0].z));
      // Both atoms share y and z and the first has x = 0, so the distance is 15.499 without
      // rounding and the pair must count.
      atoms.push_back(makeAtom("GLY ", "CA  ", 9002, 15.499, atoms[0].y, atoms[0].z));

      // A nonzero start shows whether the terms are added onto it one by one; summing from zero
      // and adding it last could round differently.
      const double start = 0.123;
      const double fast = qv::sumPairPotential(state, atoms, start);
      const double plain = qv::sumPairPotentialPlain(state, atoms, start);
      // This guards against two sums that agree only because neither scored a pair.
      EXPECT_NE(plain, start) << "seed " << seed << ": no pair scored";
      EXPECT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(plain))
          << (chain ? "chain" : "cloud") << ", seed " << seed << ": " << fast << " vs " << plain;
    }
}

}  // namespace
