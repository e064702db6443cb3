// The pair sum by runs and the cell list over runs, against the plain double
// loop, bit for bit, on structures of every shape: dense and sparse, far-flung
// pieces, copies of one chain with repeated residue keys, coordinates far from
// the origin, pairs at exactly the cut-off, atoms that cannot score. Also the
// reference state and the potential for a structure's own types against the
// plain formulas.
#include "distance/pair_sum.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "distance/atom_types.hpp"
#include "distance/distance_potential.hpp"
#include "distance/run_boxes.hpp"
#include "support/pdb_records.hpp"

using qv::testing::makeAtom;

namespace {

// A state whose kbp holds values with many significant digits, so that the
// order of the additions shows in the last bits of the sum.
qv::DistanceState randomPotential() {
  qv::DistanceState state;
  qv::setupDistanceTables(state);
  std::mt19937_64 random(99);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int i = 1; i <= 158; ++i)
    for (int j = 1; j <= 158; ++j)
      for (int b = 0; b < 31; ++b) state.kbp(i, j, b) = unit(random) * 3.7;
  return state;
}

// A chain of residues on a random walk: each residue a few typed atoms (and
// now and then an untyped one) around its centre.
void addChain(qv::AtomList& atoms, std::mt19937_64& random, int residues, double x0, double y0, double z0,
              std::int32_t firstResid, double spread) {
  std::uniform_real_distribution<double> step(-1.0, 1.0);
  std::uniform_int_distribution<int> residue(0, 19), name(0, 38), size(3, 10);
  double cx = x0, cy = y0, cz = z0;
  for (int r = 0; r < residues; ++r) {
    cx += 2.5 * step(random), cy += 2.5 * step(random), cz += 2.5 * step(random);
    cx = std::clamp(cx, x0 - spread, x0 + spread);
    cy = std::clamp(cy, y0 - spread, y0 + spread);
    cz = std::clamp(cz, z0 - spread, z0 + spread);
    const char* resname = qv::sTab3[residue(random)];
    for (int a = size(random); a > 0; --a) {
      const int n = name(random);
      const char* atomname = n < 36 ? qv::sTab4[n] : n == 36 ? "H   " : n == 37 ? "OXT " : "CA";
      // Coordinates to the thousandth, as structure files give them.
      const auto round3 = [](double v) { return std::round(v * 1000) / 1000; };
      atoms.push_back(makeAtom(resname, atomname, firstResid + r, round3(cx + 1.5 * step(random)),
                               round3(cy + 1.5 * step(random)), round3(cz + 1.5 * step(random))));
    }
  }
}

void expectSameSums(const qv::DistanceState& state, const qv::AtomList& atoms, const char* what) {
  for (const double start : {0.0, 0.125}) {
    const double plain = qv::sumPairPotentialPlain(state, atoms, start);
    for (const qv::VectorWidth width : {qv::VectorWidth::Widest, qv::VectorWidth::Baseline}) {
      const double fast = qv::sumPairPotential(state, atoms, start, width);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(plain))
          << what << (width == qv::VectorWidth::Widest ? ", widest vectors: " : ", baseline: ") << fast
          << " vs " << plain;
    }
  }
}

TEST(PairSumByRuns, EqualsThePlainSumOnStructuresOfEveryShape) {
  const qv::DistanceState state = randomPotential();
  std::mt19937_64 random(2024);

  qv::AtomList none;
  expectSameSums(state, none, "no atoms");
  qv::AtomList one = {makeAtom("ALA ", "CB  ", 1, 1, 2, 3)};
  expectSameSums(state, one, "one atom");

  // One protein-like chain, compact, of a size between the cases the runs
  // and the cell list are tuned for.
  for (int residues : {5, 60, 400}) {
    qv::AtomList chain;
    addChain(chain, random, residues, 0, 0, 0, 1, 6.0 + residues / 10.0);
    expectSameSums(state, chain, "compact chain");
  }

  // Copies of one chain side by side, residue numbers repeated from copy to
  // copy (the basic scorer's keys), on a lattice with gaps under the cut-off.
  {
    qv::AtomList chain, copies;
    addChain(chain, random, 80, 0, 0, 0, 1, 9.0);
    for (int c = 0; c < 8; ++c)
      for (qv::PDBAtom a : chain) {
        a.x += 24.0 * (c % 2), a.y += 24.0 * (c / 2 % 2), a.z += 24.0 * (c / 4);
        copies.push_back(a);
      }
    expectSameSums(state, copies, "copies with repeated residue keys");
  }

  // Pieces far apart, and a list that jumps between them: runs are cut where
  // the list jumps, and most cells of the grid stay empty.
  {
    qv::AtomList pieces;
    for (int p = 0; p < 6; ++p) addChain(pieces, random, 20, 100.0 * p, -50.0 * p, 7.0 * p * p, 100 * p, 5.0);
    std::shuffle(pieces.begin() + 200, pieces.end(), random);
    expectSameSums(state, pieces, "far pieces, shuffled");
  }

  // Far from the origin, where coordinate differences round.
  for (const double offset : {1e4, -3e6, 1e9}) {
    qv::AtomList far;
    addChain(far, random, 50, offset, offset / 3, -offset, 1, 7.0);
    expectSameSums(state, far, "far from the origin");
  }

  // Pairs at exactly the cut-off along axes and diagonals, and just beyond,
  // with atoms in a row longer than any run.
  {
    qv::AtomList row;
    for (int i = 0; i < 120; ++i) row.push_back(makeAtom("GLY ", "CA  ", i, 0.0, 15.499 * (i % 3), 0.5 * i));
    row.push_back(makeAtom("ALA ", "CB  ", 500, 0, 0, 0));
    row.push_back(makeAtom("ALA ", "CB  ", 501, 15.499, 0, 0));
    row.push_back(makeAtom("ALA ", "CB  ", 502, std::nextafter(15.499, 16.0), 0, 0));
    row.push_back(makeAtom("ALA ", "CB  ", 503, 8.9484, 8.9484, 8.9484));
    expectSameSums(state, row, "pairs at the cut-off");
  }

  // Atoms that cannot score: coordinates that are not finite, or huge.
  {
    qv::AtomList odd;
    addChain(odd, random, 40, 0, 0, 0, 1, 6.0);
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    odd[3].x = nan;
    odd[10].y = inf;
    odd[11].z = -inf;
    odd[20].x = 1e300;
    odd[21].x = -1e300;
    odd[22].y = std::numeric_limits<double>::max();
    expectSameSums(state, odd, "coordinates not finite or huge");
  }

  // Everything at one point.
  {
    qv::AtomList heap;
    for (int i = 0; i < 70; ++i) heap.push_back(makeAtom("SER ", "OG  ", i / 4, 1.5, 1.5, 1.5));
    expectSameSums(state, heap, "all at one point");
  }
}

// Every pair of runs whose boxes lie within the bound must be listed, by the
// cell list over the runs, as neighbours of each other.
TEST(RunBoxes, NeighboursHoldEveryRunWithinReach) {
  std::mt19937_64 random(5);
  for (const double spread : {10.0, 60.0, 400.0}) {
    std::uniform_real_distribution<double> coordinate(-spread, spread), step(-2.0, 2.0);
    std::vector<double> x, y, z;
    double cx = 0, cy = 0, cz = 0;
    for (int i = 0; i < 3000; ++i) {
      if (i % 97 == 0) cx = coordinate(random), cy = coordinate(random), cz = coordinate(random);
      cx += step(random), cy += step(random), cz += step(random);
      x.push_back(cx), y.push_back(cy), z.push_back(cz);
    }
    const double bound = 15.5 * 15.5;
    for (const bool laterOnly : {false, true}) {
      qv::RunBoxes boxes(x.data(), y.data(), z.data(), x.size(), 8.0);
      boxes.prepareNeighbours(bound, laterOnly);
      std::size_t points = 0;
      std::vector<std::uint32_t> listed;
      for (std::size_t r = 0; r < boxes.runs(); ++r) {
        points += boxes.end(r) - boxes.begin(r);
        boxes.neighbours(r, listed);
        EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
        if (laterOnly && !listed.empty()) {
          EXPECT_GE(listed.front(), r);
        }
        for (std::size_t s = laterOnly ? r : 0; s < boxes.runs(); ++s) {
          // Brute force: the least squared distance between a point of r and one of s.
          double least = HUGE_VAL;
          for (std::size_t i = boxes.begin(r); i < boxes.end(r); ++i)
            for (std::size_t j = boxes.begin(s); j < boxes.end(s); ++j) {
              const double dx = x[i] - x[j], dy = y[i] - y[j], dz = z[i] - z[j];
              least = std::min(least, dx * dx + dy * dy + dz * dz);
            }
          if (least <= bound) {
            EXPECT_TRUE(std::binary_search(listed.begin(), listed.end(), static_cast<std::uint32_t>(s)))
                << "spread " << spread << ": run " << s << " missing from the neighbours of run " << r;
          }
        }
      }
      EXPECT_EQ(points, x.size());
    }
  }
}

// The loops of BuildRefState run n-major, the plain formula bin-major: each
// bin's sum still grows in increasing n, term by term.
TEST(RefStateOrder, EqualsThePlainFormulaBitForBit) {
  for (const std::int32_t Nres : {0, 1, 2, 3, 77, 1000}) {
    qv::DistanceState state;
    state.BIN = 31;
    state.Nres = Nres;
    qv::BuildRefState(state);
    for (std::int32_t b = 0; b < 31; ++b) {
      const double r = 0.5 * b + 0.25;
      double sum = 0;
      for (std::int32_t n = 1; n < Nres; ++n) {
        const double q = 1.0 / n;
        const double prefactor = std::sqrt(q) * q * (r * r);
        const double exponent = ((r * (-1.5)) * r) / (n * 460.0);
        sum = sum + std::exp(exponent) * prefactor;
      }
      EXPECT_EQ(std::bit_cast<std::uint64_t>(state.refstate[b]), std::bit_cast<std::uint64_t>(sum))
          << "Nres " << Nres << ", bin " << b;
    }
  }
}

// kbp built for a structure's own types holds, for every pair of those types,
// what the full build holds; a sum over the structure reads nothing else.
TEST(KbpForTheStructuresTypes, EqualsTheFullTableWhereTheSumReads) {
  qv::DistanceState full, own;
  for (qv::DistanceState* state : {&full, &own}) {
    qv::setupDistanceTables(*state);
    state->Nres = 150;
    qv::BuildRefState(*state);
    for (int k = 1; k <= 158; ++k)
      for (int j = 1; j <= 158; ++j)
        for (int b = 0; b < 31; ++b)
          state->countptr(k, j, b) = (k * 7 + j * 13 + b * 5) % 11 == 0 ? 0 : k + j + b;
  }
  qv::BuildKBP(full, full.countptr);
  std::mt19937_64 random(8);
  qv::AtomList atoms;
  addChain(atoms, random, 30, 0, 0, 0, 1, 8.0);
  qv::BuildKBP(own, atoms);
  bool present[160] = {};
  for (const qv::PDBAtom& a : atoms)
    if (qv::atomtype(a) <= 158) present[qv::atomtype(a)] = true;
  int compared = 0;
  for (int i = 1; i <= 158; ++i)
    for (int j = 1; j <= 158; ++j)
      for (int b = 0; b < 31; ++b) {
        if (present[i] && present[j]) {
          ASSERT_EQ(std::bit_cast<std::uint64_t>(own.kbp(i, j, b)),
                    std::bit_cast<std::uint64_t>(full.kbp(i, j, b)))
              << i << " " << j << " " << b;
          ++compared;
        } else {
          ASSERT_EQ(own.kbp(i, j, b), 0.0) << "types not in the structure are left alone";
        }
      }
  EXPECT_GT(compared, 1000);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(qv::sumPairPotential(own, atoms, 0.0)),
            std::bit_cast<std::uint64_t>(qv::sumPairPotential(full, atoms, 0.0)));
}

// The word lookups of name fields agree with the text lookups, whatever the
// bytes after a field's terminator.
TEST(NameFields, WordLookupsAgreeWithTextLookups) {
  std::mt19937 random(4);
  std::uniform_int_distribution<int> byte(0, 255), pick(0, 40), length(0, 8);
  for (int trial = 0; trial < 20000; ++trial) {
    char field[8];
    for (char& c : field) c = static_cast<char>(byte(random));
    const int p = pick(random);
    if (p < 36) std::memcpy(field, qv::sTab4[p], std::min<std::size_t>(8, std::strlen(qv::sTab4[p]) + 1));
    if (p < 20 && trial % 2) std::memcpy(field, qv::sTab3[p], 5);
    if (trial % 7 == 0) field[length(random) % 8] = '\0';
    EXPECT_EQ(qv::fieldResidueIndex(field), qv::residueIndex(static_cast<const char*>(field)));
    EXPECT_EQ(qv::fieldAtomNameIndex(field), qv::atomNameIndex(static_cast<const char*>(field)));
  }
}

}  // namespace
