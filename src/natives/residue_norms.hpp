// What a native's residue of each type scores, kept as residues.tsv beside
// natives.tsv: the reference that turns a residue's energy into a z that
// means the same for every residue type and every size of structure.
//
// A residue's excess is its energy less what natives of the structure's size
// score per residue (the size model); its z is
//   z = (excess - mean[type]) / spread[type]
// with the robust centre and scale of the natives' residues of that type
// (out of sample, as natives.tsv). local_z is the mean z over a running
// window of residues within a chain; a residue is strained when its local_z
// is above the natives' 95th percentile of local_z over the same window.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// The row of the residues of every type together, for a type without its own.
inline constexpr const char* kAnyResidue = "*";
// The smallest spread a type may have, kcal/mol: qv train never writes a
// smaller one, and with it no residue's z can overflow.
inline constexpr double kMinResidueSpread = 0.01;
// The largest mean a type's excess may have, kcal/mol. A residue's energy
// is a sum of its atoms' pair terms, a few kcal/mol each over a few thousand
// pairs at most: no count tables give a residue anything near this.
inline constexpr double kLargestResidueMean = 1e6;
// The windows (made odd, as local_z makes them) whose natives' 95th
// percentile of local_z is kept: 1, 3, ..., 21.
inline constexpr std::size_t kLargestStrainWindow = 21;

struct ResidueNorm {
  std::string name;  // residue name as read ("ALA"), or kAnyResidue
  std::size_t count = 0;
  double mean = 0, spread = 1;
};

// The natives' 95th percentile of local_z over `window` residues.
struct StrainThreshold {
  std::size_t window = 0;
  double localZ = 0;
};

// One program's norms; the row of kAnyResidue is always there.
struct ResidueNorms {
  std::vector<ResidueNorm> types;
  std::vector<StrainThreshold> strained;  // by window; none in files of older versions

  // The threshold of `window` residues (made odd); nullopt when not kept.
  std::optional<double> strainedAbove(std::size_t window) const;

  const ResidueNorm& of(const std::string& name) const;
  // z of a residue of `name` with energy `energy` in a structure whose size
  // model expects `expectedPerResidue`.
  double z(const std::string& name, double energy, double expectedPerResidue) const;
};

}  // namespace qv
