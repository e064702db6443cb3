// The block-pair sum by runs and the cell list over runs, against the plain
// double loop over all ordered pairs, bit for bit: blocks dense and sparse, far
// apart, far from the origin, at exactly the window's limits, degenerate or
// with coordinates that are not finite; and the orientation sum with its kept
// potentials against the plain loop over SCB itself.
#include "orientation/block_pair_sum.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <random>
#include <vector>

#include "orientation/block_pair_bin.hpp"
#include "orientation/orientation_potential.hpp"
#include "orientation/residue_blocks.hpp"

namespace qv {
namespace {

double potential(std::size_t a, std::size_t b, std::size_t x) {
  return std::sin(static_cast<double>(a * 7 + b * 13 + x)) * 1.37;
}

// Blocks refer to atoms, which must stay where they are: a deque keeps them.
struct BlockSet {
  std::deque<PDBAtom> atoms;
  std::vector<ResidueBlock> blocks;

  void add(double x, double y, double z, std::mt19937_64& random, int type) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    ResidueBlock block{};
    for (int k = 0; k < 3; ++k) {
      PDBAtom& atom = atoms.emplace_back();
      atom.x = k == 0 ? x : std::round((x + 1.4 * unit(random)) * 1000) / 1000;
      atom.y = k == 0 ? y : std::round((y + 1.4 * unit(random)) * 1000) / 1000;
      atom.z = k == 0 ? z : std::round((z + 1.4 * unit(random)) * 1000) / 1000;
      block.atom[k] = &atom;
    }
    block.type = type;
    blocks.push_back(block);
  }
  PDBAtom& atomOf(std::size_t block, int k) { return atoms[3 * block + static_cast<std::size_t>(k)]; }
};

void expectSameSums(const std::vector<ResidueBlock>& blocks, const char* what) {
  const double fast = sumBlockPairs(blocks, potential, 0.25);
  const double plain = sumBlockPairsPlain(blocks, potential, 0.25);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(plain))
      << what << ": " << fast << " vs " << plain;
}

TEST(BlockPairSumByRuns, EqualsThePlainSumOnBlocksOfEveryShape) {
  std::mt19937_64 random(77);
  std::uniform_int_distribution<int> type(0, 19);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);

  expectSameSums({}, "no blocks");

  // A chain of blocks on a random walk, compact or long and thin.
  for (const double spread : {8.0, 25.0, 200.0}) {
    BlockSet set;
    double x = 0, y = 0, z = 0;
    for (int i = 0; i < 900; ++i) {
      x = std::clamp(x + 2.0 * unit(random), -spread, spread);
      y = std::clamp(y + 2.0 * unit(random), -spread / 4, spread / 4);
      z = std::clamp(z + 2.0 * unit(random), -spread / 4, spread / 4);
      set.add(std::round(x * 1000) / 1000, std::round(y * 1000) / 1000, std::round(z * 1000) / 1000, random,
              type(random));
    }
    expectSameSums(set.blocks, "chain of blocks");
  }

  // Pieces far apart and far from the origin, the list jumping between them.
  {
    BlockSet set;
    for (int i = 0; i < 600; ++i) {
      const int piece = i % 5;
      const double base = piece * 1e5 + (piece == 4 ? 1e9 : 0.0);
      set.add(base + 6 * unit(random), -base + 6 * unit(random), 6 * unit(random), random, type(random));
    }
    expectSameSums(set.blocks, "far pieces");
  }

  // Reference atoms exactly 3 and 10 A apart, and just inside and outside.
  {
    BlockSet set;
    for (const double d : {0.0, 3.0, std::nextafter(3.0, 0.0), 10.0, std::nextafter(10.0, 11.0), 6.0, 13.0})
      set.add(d, 0, 0, random, type(random));
    for (const double d : {3.0, 10.0})
      set.add(0, d / std::sqrt(2.0), d / std::sqrt(2.0), random, type(random));
    expectSameSums(set.blocks, "window limits");
  }

  // Degenerate blocks and coordinates that are not finite.
  {
    BlockSet set;
    for (int i = 0; i < 200; ++i)
      set.add(5 * unit(random), 5 * unit(random), 5 * unit(random), random, type(random));
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    set.atomOf(3, 0).x = nan;
    set.atomOf(7, 1).y = inf;
    set.atomOf(9, 2).z = nan;
    set.atomOf(12, 1) = set.atomOf(12, 0);                                           // coincident atoms
    PDBAtom &a = set.atomOf(15, 0), &b = set.atomOf(15, 1), &c = set.atomOf(15, 2);  // collinear
    c.x = 2 * b.x - a.x, c.y = 2 * b.y - a.y, c.z = 2 * b.z - a.z;
    set.atomOf(20, 0).z = 1e300;
    expectSameSums(set.blocks, "degenerate and not finite");
  }
}

// A block's frame gives every pair the bin the blocks give.
TEST(BlockFrames, GiveTheBinsOfTheBlocks) {
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  BlockSet set;
  for (int i = 0; i < 300; ++i) set.add(6 * unit(random), 6 * unit(random), 6 * unit(random), random, 0);
  int binned = 0;
  for (const ResidueBlock& A : set.blocks)
    for (const ResidueBlock& B : set.blocks) {
      const std::int32_t bin = BlockPairBinPlain(A, B);
      ASSERT_EQ(BlockPairBin(blockFrame(A), blockFrame(B)), bin);
      binned += bin != kNoBin;
    }
  EXPECT_GT(binned, 1000);
}

// The orientation sum keeps the potentials it has worked out; the sum must
// be the plain loop's over SCB itself.
TEST(OrientationSumKeptPotentials, EqualsThePlainSumOverScb) {
  OrientationState state;
  AllocateMemory(state);
  std::mt19937 random(21);
  std::uniform_int_distribution<int> count(0, 40);
  for (std::size_t a = 0; a < 20; ++a)
    for (std::size_t b = 0; b < 20; ++b)
      for (std::size_t x = 0; x < 2704; ++x) state.numcount(a, b, x) = count(random) < 8 ? 0 : count(random);
  BuildSCB(state);

  // Valine residues on a folded walk: three blocks each.
  AtomList atoms;
  std::uniform_real_distribution<double> step(-1.0, 1.0);
  double cx = 0, cy = 0, cz = 0;
  for (int residue = 1; residue <= 500; ++residue) {
    cx = std::clamp(cx + 3.0 * step(random), -14.0, 14.0);
    cy = std::clamp(cy + 3.0 * step(random), -14.0, 14.0);
    cz = std::clamp(cz + 3.0 * step(random), -14.0, 14.0);
    for (const char* name : {"N   ", "CA  ", "C   ", "O   ", "CB  ", "CG1 ", "CG2 "}) {
      PDBAtom& atom = atoms.emplace_back();
      std::strncpy(atom.resname, "VAL ", 7);
      std::strncpy(atom.atomname, name, 7);
      atom.resid = residue;
      atom.x = cx + 1.5 * step(random), atom.y = cy + 1.5 * step(random), atom.z = cz + 1.5 * step(random);
    }
  }
  const auto scb = [&state](std::size_t a, std::size_t b, std::size_t x) { return SCB(state, a, b, x); };
  const double plain = sumBlockPairsPlain(AssembleBlocks(atoms), scb, 0.5);
  const double kept = sumOrientation(state, atoms, 0.5);
  EXPECT_NE(plain, 0.5);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(kept), std::bit_cast<std::uint64_t>(plain))
      << kept << " vs " << plain;
}

}  // namespace
}  // namespace qv
