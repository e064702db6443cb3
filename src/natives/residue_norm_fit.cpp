/*
 * Fits in passes that build on one another: excesses are collected per residue type and overall,
 * norms are made from them, and the natives are then scored with those norms to find the strain
 * thresholds. That scoring needs the any-residue row in place, because types with too few residues
 * fall back on it.
 */
#include "natives/residue_norm_fit.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "natives/chain_window_means.hpp"
#include "natives/robust_statistics.hpp"

namespace qv {

namespace {

ResidueNorm robustNorm(const std::string& name, const std::vector<double>& values) {
  ResidueNorm norm;
  norm.name = name;
  norm.count = values.size();
  norm.mean = median(values);
  // When more than half the values are the same, the MAD is 0; the floor keeps z from dividing by
  // it.
  norm.spread = std::max(kMinResidueSpread, scaledMad(values, norm.mean));
  return norm;
}

}  // namespace

std::optional<ResidueNorms> fitResidueNorms(const std::vector<NativeResidues>& natives,
                                            const SizeModel& model) {
  std::map<std::string, std::vector<double>> byType;
  std::vector<double> all;
  for (const NativeResidues& native : natives) {
    const double expected = model.expectedPerResidue(native.Nres);
    // The names set the length of the loop, so energies must hold at least as many entries.
    for (std::size_t i = 0; i < native.names.size(); ++i) {
      const double excess = native.energies[i] - expected;
      byType[native.names[i]].push_back(excess);
      all.push_back(excess);
    }
  }
  if (all.empty()) return std::nullopt;
  ResidueNorms norms;
  for (const auto& [name, values] : byType)
    if (values.size() >= kMinResiduesPerType && name != kAnyResidue)
      norms.types.push_back(robustNorm(name, values));
  // Added even when no type reaches the minimum count. The loop above skips this name, so the row
  // stays the only one called that.
  norms.types.push_back(robustNorm(kAnyResidue, all));
  // Each native's z under these norms, then local_z over each window.
  std::vector<std::vector<double>> zs;
  for (const NativeResidues& native : natives) {
    const double expected = model.expectedPerResidue(native.Nres);
    std::vector<double>& z = zs.emplace_back();
    for (std::size_t i = 0; i < native.names.size(); ++i)
      z.push_back(norms.z(native.names[i], native.energies[i], expected));
  }
  for (std::size_t window = 1; window <= kLargestStrainWindow; window += 2) {
    std::vector<double> local;
    local.reserve(all.size());
    for (std::size_t n = 0; n < natives.size(); ++n) {
      // A native without its runs given is one run.
      const std::vector<double> means =
          natives[n].chainRuns.size() == zs[n].size()
              ? chainWindowMeans(natives[n].chainRuns, zs[n], window)
              : chainWindowMeans(std::vector<std::int32_t>(zs[n].size()), zs[n], window);
      local.insert(local.end(), means.begin(), means.end());
    }
    // One percentile is taken over the residues of all natives together, so a larger native weighs
    // more.
    norms.strained.push_back({window, nearestRankPercentile(std::move(local), 0.95)});
  }
  return norms;
}

}  // namespace qv
