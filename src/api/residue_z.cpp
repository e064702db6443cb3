/*
 * Gives each residue of a profile a z and a mean of z over a window along its chain, using the
 * natives for the expected energy and the residue norms for the scale.
 */
#include "api/residue_z.hpp"

#include <string>
#include <vector>

namespace qv {

std::size_t oddWindow(std::size_t window) { return centredWindow(window); }

std::vector<double> windowMeans(const std::vector<std::string>& chains, const std::vector<double>& values,
                                std::size_t window) {
  if (chains.size() != values.size()) throw Error("windowMeans: one chain per value");
  return chainWindowMeans(chains, values, window);
}

void addResidueZ(Profile& profile, const std::optional<Natives>& natives,
                 const std::optional<ResidueNorms>& norms, std::size_t window) {
  // Without natives, norms or a scored, non-empty profile, the residues are left as they were.
  if (!natives || !norms || !profile.program.ok || profile.residues.empty()) return;
  const double expected = natives->expectedPerResidue(profile.program.Nres);
  std::vector<std::string> chains;
  std::vector<double> z;
  for (const ResidueScore& r : profile.residues) {
    chains.push_back(r.chain);
    z.push_back(norms->z(r.name, r.total, expected));
  }
  // The means need the neighbours' values, so every z is computed before the first mean is taken.
  const std::vector<double> local = chainWindowMeans(chains, z, window);
  for (std::size_t i = 0; i < profile.residues.size(); ++i) {
    profile.residues[i].z = z[i];
    profile.residues[i].localZ = local[i];
  }
}

}  // namespace qv
