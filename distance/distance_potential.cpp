#include "distance/distance_potential.hpp"

#include <cmath>

#include "distance/atom_types.hpp"
#include "distance/pair_sum.hpp"

namespace qv {

void BuildRefState(DistanceState& state) {
  state.refstate.assign(static_cast<std::size_t>(state.BIN), 0.0);
  for (std::int32_t b = 0; b < state.BIN; ++b) {
    const double r = 0.5 * b + 0.25;
    double sum = 0;
    for (std::int32_t n = 1; n < state.Nres; ++n) {
      const double q = 1.0 / n;
      const double rr = r * r;
      const double prefactor = std::sqrt(q) * q * rr;
      const double exponent = ((r * (-1.5)) * r) / (n * kChainParameter);
      sum = sum + std::exp(exponent) * prefactor;
    }
    state.refstate[static_cast<std::size_t>(b)] = sum;
  }
}

void BuildKBP(DistanceState& state) {
  const std::size_t bins = static_cast<std::size_t>(state.BIN);
  const std::size_t last = bins - 1;
  for (std::size_t b = 0; b < bins; ++b)
    for (std::size_t i = 1; i <= kAtomTypes; ++i)
      for (std::size_t j = i; j <= kAtomTypes; ++j) {
        const std::int32_t c1 = state.countptr(j, i, b);
        const std::int32_t c2 = state.countptr(i, j, b);
        if (c1 == 0 && c2 == 0) {
          state.kbp(j, i, b) = 10.0;
          state.kbp(i, j, b) = 10.0;
          continue;
        }
        // 64-bit sums: two 32-bit counts may not add up within 32 bits.
        const std::int64_t N = std::int64_t{c1} + c2;
        const std::int64_t L = std::int64_t{state.countptr(j, i, last)} + state.countptr(i, j, last);
        const double Q =
            ((static_cast<double>(N) * state.refstate[last]) / static_cast<double>(L)) / state.refstate[b];
        state.kbp(j, i, b) = -std::log(Q);
        state.kbp(i, j, b) = state.kbp(j, i, b);
      }
}

void calKBP(DistanceState& state, const AtomList& atoms) {
  state.KBpotential = sumPairPotential(state, atoms, state.KBpotential);
}

}  // namespace qv
