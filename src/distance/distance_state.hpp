// The scoring state of the distance-dependent atom-pair potential. A program
// owns one; nothing of it is global, so many structures can be scored at once
// with one state each.
#pragma once

#include <cstdint>
#include <vector>

#include "base/table3d.hpp"

namespace qv {

// Type indices run 0..159; 1..158 are used.
inline constexpr std::size_t kTypeSlots = 160;
// Distance bins of both count files: BIN.
inline constexpr std::size_t kDistanceBins = 31;
// CUT for BIN bins of DELTA.
inline constexpr double kDistanceCut = static_cast<double>(kDistanceBins) * 0.5 - 0.001;

struct DistanceState {
  std::int32_t BIN = 0;          // number of distance bins
  double CUT = 0;                // distance cut-off (A)
  IntTable3D countptr;           // countptr(k, j, b): pair counts of types k, j in bin b
  RealTable3D kbp;               // kbp(i, j, b): the potential
  std::int32_t Nres = 0;         // residues of the structure
  std::vector<double> refstate;  // reference state, one value per bin
  double KBpotential = 0;
};

// Width of a distance bin (A).
inline constexpr double DELTA = 0.5;
// Chain parameter of the reference state: mean square end-to-end distance per residue.
inline constexpr double kChainParameter = 460.0;

// BIN = 31, CUT from BIN, both tables created and zeroed.
void setupDistanceTables(DistanceState& state);
// BIN, CUT and a zeroed kbp, for a state whose counts are held elsewhere.
void setupDistancePotential(DistanceState& state);

}  // namespace qv
