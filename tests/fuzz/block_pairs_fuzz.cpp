// Fuzzes residue blocks and block-pair bins with arbitrary atoms and
// coordinates: the cosine bin must agree with the angle bin, every bin must
// lie in 0..2703, and the pruned orientation sum must equal the plain one
// bit for bit.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "distance/atom_types.hpp"
#include "fuzz_coordinates.hpp"
#include "orientation/block_pair_bin.hpp"
#include "orientation/block_pair_sum.hpp"
#include "orientation/block_table.hpp"
#include "orientation/residue_blocks.hpp"

namespace {

double potential(std::size_t a, std::size_t b, std::size_t x) {
  return 1.0 / static_cast<double>(3 + a * 17 + b * 331 + x * 7) - 0.01;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const double theta = input.ConsumeFloatingPointInRange(0.0, 3.141592653589793);
  const double phi = input.ConsumeFloatingPointInRange(-3.141592653589793, 3.141592653589793);
  const std::int32_t direction = qv::BinNum(theta, phi);
  if (direction < 0 || direction > 25) std::abort();

  // Atoms named after block atoms of the residues that have blocks, so that
  // the assembly completes sets; some other names too.
  qv::AtomList atoms;
  while (input.remaining_bytes() > 0 && atoms.size() < 240) {
    qv::PDBAtom& atom = atoms.emplace_back();
    const int row = input.ConsumeIntegralInRange(0, qv::kBlockTypes - 1);
    const int residue = row < 18 ? qv::Tab6[row][0] : input.ConsumeIntegralInRange(0, qv::kResidueNames - 1);
    const int name = input.ConsumeBool() ? qv::Tab6[row][input.ConsumeIntegralInRange(1, 3)]
                                         : input.ConsumeIntegralInRange(0, qv::kAtomNames - 1);
    std::memcpy(atom.resname, qv::sTab3[residue], 5);
    std::memcpy(atom.atomname, qv::sTab4[name], 5);
    atom.x = qv::fuzz::coordinate(input, 0.5, 24, 12.0);
    atom.y = qv::fuzz::coordinate(input, 0.5, 24, 12.0);
    atom.z = qv::fuzz::coordinate(input, 0.5, 24, 12.0);
  }
  const std::vector<qv::ResidueBlock> blocks = qv::AssembleBlocks(atoms);
  if (blocks.size() % 3 != 0) std::abort();
  for (const qv::ResidueBlock& block : blocks) {
    if (block.type < 0 || block.type >= qv::kBlockTypes) std::abort();
    for (const qv::PDBAtom* atom : block.atom)
      if (atom < atoms.data() || atom >= atoms.data() + atoms.size()) std::abort();
  }
  for (const qv::ResidueBlock& a : blocks)
    for (const qv::ResidueBlock& b : blocks) {
      const std::int32_t bin = qv::BlockPairBin(a, b);
      if (bin != qv::BlockPairBinPlain(a, b)) std::abort();
      if (bin != qv::kNoBin && (bin < 0 || bin >= qv::kOrientationBins)) std::abort();
    }
  const double fast = qv::sumBlockPairs(blocks, potential, 0.5);
  const double plain = qv::sumBlockPairsPlain(blocks, potential, 0.5);
  if (std::memcmp(&fast, &plain, sizeof fast) != 0) std::abort();
  return 0;
}
