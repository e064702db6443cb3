/*
 * Averages values over a centred window inside each run of equal neighbouring chain keys, dividing
 * by the number of entries summed.
 */
#include "natives/chain_window_means.hpp"

#include <algorithm>

namespace qv {

// Setting the lowest bit turns 4 into 5, leaves 5 alone and makes 0 into 1.
std::size_t centredWindow(std::size_t window) { return std::max<std::size_t>(1, window | 1); }

std::vector<double> chainWindowMeans(const std::vector<std::int32_t>& chains,
                                     const std::vector<double>& values, std::size_t window) {
  const std::size_t half = centredWindow(window) / 2;
  std::vector<double> means(values.size());
  for (std::size_t begin = 0, end = 0; begin < values.size(); begin = end) {
    end = begin + 1;
    while (end < values.size() && chains[end] == chains[begin]) ++end;
    for (std::size_t i = begin; i < end; ++i) {
      // Taking the smaller of half and i - begin keeps the unsigned subtraction from wrapping. In
      // a run 0..4 with half 2, i = 0 averages entries 0 to 2.
      const std::size_t from = i - std::min(half, i - begin), to = std::min(end, i + half + 1);
      double sum = 0;
      for (std::size_t k = from; k < to; ++k) sum += values[k];
      means[i] = sum / static_cast<double>(to - from);
    }
  }
  return means;
}

}  // namespace qv
