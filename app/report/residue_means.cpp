/*
 * Collects the residues' totals in row order and, unless the window is 0, smooths them within the
 * chain runs.
 */
#include "report/residue_means.hpp"

#include <cstddef>

namespace qv::tool {

std::vector<double> residueMeans(const std::vector<ResidueScore>& residues, std::size_t window) {
  std::vector<double> totals;
  for (const ResidueScore& r : residues) totals.push_back(r.total);
  return window == 0 ? totals : windowMeans(chainRuns(residues), totals, window);
}

}  // namespace qv::tool
