/*
 * Order statistics found by partial sorting with nth_element, which reorders its input, hence the
 * parameters taken by value.
 */
#include "natives/robust_statistics.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace qv {

double median(std::vector<double> values) {
  const std::size_t n = values.size();
  std::nth_element(values.begin(), values.begin() + n / 2, values.end());
  const double upper = values[n / 2];
  if (n % 2 == 1) return upper;
  // For 4, 1, 3, 2 the upper middle is 3 and the largest value left of it is 2, giving 2.5.
  return (*std::max_element(values.begin(), values.begin() + n / 2) + upper) / 2;
}

double scaledMad(const std::vector<double>& values, double centre) {
  std::vector<double> deviations;
  deviations.reserve(values.size());
  for (double v : values) deviations.push_back(std::fabs(v - centre));
  // An empty `values` is not allowed here either, since median reads an element.
  return 1.4826 * median(std::move(deviations));
}

double nearestRankPercentile(std::vector<double> values, double share) {
  const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
  // A share of 0 gives rank 0, raised to 1 so that the subtraction cannot wrap.
  const std::size_t k = std::clamp<std::size_t>(rank, 1, values.size()) - 1;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
  return values[k];
}

}  // namespace qv
