// Running means that stay within a chain run.
#include "natives/chain_window_means.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ChainWindowMeans, WindowMeansStayWithinEachChainRun) {
  const std::vector<std::int32_t> chains = {0, 0, 0, 0, 1, 1};
  const std::vector<double> values = {1, 2, 3, 10, 100, 200};
  const struct {
    std::size_t window;
    std::vector<double> means;
  } cases[] = {
      {0, values},  // at least one residue
      {1, values},
      {2, {1.5, 2, 5, 6.5, 150, 150}},  // made odd: 3
      {3, {1.5, 2, 5, 6.5, 150, 150}},
      {9, {4, 4, 4, 4, 150, 150}},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::chainWindowMeans(chains, values, c.window), c.means) << c.window;
}

}  // namespace
