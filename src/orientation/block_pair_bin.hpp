// Places an ordered pair of blocks in one of 2704 orientation bins: the
// direction of each block seen from the other (26 bins each) and the twist
// between them (4 bins).
#pragma once

#include <cstdint>

#include "orientation/residue_blocks.hpp"

namespace qv {

inline constexpr std::int32_t kOrientationBins = 2704;
inline constexpr std::int32_t kNoBin = -1;

// Direction bin 0..25 of polar angle theta in [0, pi] and azimuth phi in [-pi, pi].
std::int32_t BinNum(double theta, double phi);

// 104 * s + 4 * l + o, or kNoBin when the reference atoms are not 3 to 10 A
// apart or the pair is degenerate (collinear or coincident atoms, numbers
// that are not finite).
// Most pairs are binned from their cosines alone, without arc cosines.
std::int32_t BlockPairBin(const ResidueBlock& A, const ResidueBlock& B);

// The same bin, always through the angles themselves.
std::int32_t BlockPairBinPlain(const ResidueBlock& A, const ResidueBlock& B);

// What a block brings to every pair it is in, worked out once: its reference
// atom, the vector to its atom 1, its plane normal and their lengths.
struct BlockFrame {
  double origin[3];
  double side[3];    // atom 1 - atom 0
  double normal[3];  // side x (atom 2 - atom 0)
  double sideLength, normalLength;
  // False when a length is zero or not finite: such a block has no bin with
  // any other.
  bool usable;
};
BlockFrame blockFrame(const ResidueBlock& block);

// BlockPairBin(A, B) from the frames of A and B: the same arithmetic on the
// same numbers, and so the same bin.
std::int32_t BlockPairBin(const BlockFrame& A, const BlockFrame& B);

}  // namespace qv
