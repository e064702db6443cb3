/*
 * Gives residues a z against the natives and averages values over windows that follow chain runs.
 * Chains are told apart by run number, so the overload taking chain IDs first turns them into
 * runs, and addResidueZ takes the runs stored in the profile's rows.
 */
#include "api/residue_z.hpp"

#include <string>
#include <vector>

#include "natives/chain_window_means.hpp"

namespace qv {

std::size_t oddWindow(std::size_t window) { return centredWindow(window); }

std::vector<double> windowMeans(const std::vector<int>& chainRuns, const std::vector<double>& values,
                                std::size_t window) {
  if (chainRuns.size() != values.size()) throw Error("windowMeans: one chain run per value");
  return chainWindowMeans(chainRuns, values, window);
}

std::vector<double> windowMeans(const std::vector<std::string>& chains, const std::vector<double>& values,
                                std::size_t window) {
  if (chains.size() != values.size()) throw Error("windowMeans: one chain per value");
  // Runs of one chain ID, numbered.
  std::vector<int> runs(chains.size());
  // The number rises wherever the ID differs from the one before: A, A, B, A gives 0, 0, 1, 2, so
  // a chain ID that returns later starts a run of its own. Empty input skips the loop.
  for (std::size_t i = 1; i < chains.size(); ++i) runs[i] = runs[i - 1] + (chains[i] != chains[i - 1]);
  return chainWindowMeans(runs, values, window);
}

std::vector<int> chainRuns(const std::vector<ResidueScore>& residues) {
  std::vector<int> runs;
  runs.reserve(residues.size());
  for (const ResidueScore& r : residues) runs.push_back(r.chainRun);
  return runs;
}

void addResidueZ(Profile& profile, const std::optional<Natives>& natives,
                 const std::optional<ResidueNorms>& norms, std::size_t window) {
  if (!natives || !norms || !profile.program.ok || profile.residues.empty()) return;
  // One expected value, from the whole profile's Nres, serves every residue.
  const double expected = natives->expectedPerResidue(profile.program.Nres);
  std::vector<double> z;
  // All z values are collected before averaging, since a window also reaches residues later in the
  // list.
  for (const ResidueScore& r : profile.residues) z.push_back(norms->z(r.name, r.total, expected));
  const std::vector<double> local = chainWindowMeans(chainRuns(profile.residues), z, window);
  for (std::size_t i = 0; i < profile.residues.size(); ++i) {
    profile.residues[i].z = z[i];
    profile.residues[i].localZ = local[i];
  }
}

}  // namespace qv
