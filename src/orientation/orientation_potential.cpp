#include "orientation/orientation_potential.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

#include "orientation/block_pair_bin.hpp"
#include "orientation/block_pair_sum.hpp"
#include "orientation/block_table.hpp"
#include "orientation/residue_blocks.hpp"

namespace qv {

namespace {

// Weight of direction bin k: its share of the sphere.
double directionWeight(int k) {
  if (k == 0 || k == 25) return 0.06698729810778065;
  if (k >= 9 && k <= 16) return 0.03125000000000001;
  return 0.022876587736527412;
}

}  // namespace

void BuildSCB(OrientationState& state) {
  for (std::size_t a = 0; a < kBlockTypes; ++a)
    for (std::size_t b = 0; b < kBlockTypes; ++b) {
      // The reader has refused totals beyond 32 bits.
      const std::int32_t* counts = state.numcount.row(a, b);
      std::int32_t total = 0;
      for (std::size_t x = 0; x < kOrientationBins; ++x) total += counts[x];
      state.totals[a * kBlockTypes + b] = total;
    }
}

double SCB(const OrientationState& state, std::size_t a, std::size_t b, std::size_t x) {
  const std::int32_t n = state.numcount(a, b, x);
  if (n == 0) return 2.0;
  const int s = static_cast<int>(x / 104), l = static_cast<int>((x / 4) % 26);
  double e = static_cast<double>(state.totals[a * kBlockTypes + b]);
  e = e * directionWeight(s);
  e = e * directionWeight(l);
  return -std::log((n + 0.1) * 4 / e);
}

void calSCB(OrientationState& state, const AtomList& atoms) {
  state.SCBP = sumOrientation(state, atoms, state.SCBP);
}

namespace {

// The entries of SCB that one structure reads, kept as they are worked out.
// A structure reads few distinct entries, most of them many times (main-chain
// blocks in the orientations of its helices and strands), and each costs a
// logarithm and a read far into numcount. A slot holds the last entry whose
// key hashes to it.
class RecentPotentials {
 public:
  // Room in proportion to the blocks, up to a fixed most.
  RecentPotentials(const OrientationState& state, std::size_t blocks)
      : state_(state),
        slotBits_(slotBits(blocks)),
        keys_(std::size_t{1} << slotBits_, kEmpty),
        values_(std::size_t{1} << slotBits_) {}

  double operator()(std::size_t a, std::size_t b, std::size_t x) {
    const auto key = static_cast<std::uint32_t>((a * kBlockTypes + b) * kOrientationBins + x);
    const std::size_t slot = (key * 0x9E3779B1u) >> (32 - slotBits_);
    if (keys_[slot] != key) {
      keys_[slot] = key;
      values_[slot] = SCB(state_, a, b, x);
    }
    return values_[slot];
  }

 private:
  static unsigned slotBits(std::size_t blocks) {
    unsigned bits = 10;
    while (bits < 15 && (std::size_t{1} << bits) < 16 * blocks) ++bits;
    return bits;
  }
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;  // no entry has this key
  const OrientationState& state_;
  unsigned slotBits_;
  std::vector<std::uint32_t> keys_;
  std::vector<double> values_;
};

}  // namespace

double sumOrientation(const OrientationState& state, const AtomList& atoms, double start,
                      const EnergyShares* shares) {
  const std::vector<ResidueBlock> blocks = AssembleBlocks(atoms);
  RecentPotentials potential(state, blocks.size());
  if (shares == nullptr) return sumBlockPairs(blocks, potential, start);
  return sumBlockPairs(blocks, potential, start, [&](std::size_t a, std::size_t, double term) {
    shares->shares[shares->groupOf[blocks[a].atom[0] - atoms.data()]] += term;
  });
}

}  // namespace qv
