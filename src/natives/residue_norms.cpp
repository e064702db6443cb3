/*
 * Finds norms and thresholds by linear search, and scales a residue's excess by the row found for
 * its type.
 */
#include "natives/residue_norms.hpp"

#include "natives/chain_window_means.hpp"
#include "qv/error.hpp"

namespace qv {

std::optional<double> ResidueNorms::strainedAbove(std::size_t window) const {
  // A request for 10 residues looks for the threshold of 11.
  const std::size_t odd = centredWindow(window);
  for (const StrainThreshold& t : strained)
    if (t.window == odd) return t.localZ;
  return std::nullopt;
}

const ResidueNorm& ResidueNorms::of(const std::string& name) const {
  const ResidueNorm* any = nullptr;
  for (const ResidueNorm& norm : types) {
    if (norm.name == name) return norm;
    // Only remembered, because the type's own row may still follow.
    if (norm.name == kAnyResidue) any = &norm;
  }
  if (any == nullptr) throw TableError("residue norms without a row for any residue");
  return *any;
}

double ResidueNorms::z(const std::string& name, double energy, double expectedPerResidue) const {
  const ResidueNorm& norm = of(name);
  // With energy -1, expected -2, mean 0.5 and spread 0.25, z is (1 - 0.5) / 0.25 = 2.
  return (energy - expectedPerResidue - norm.mean) / norm.spread;
}

}  // namespace qv
