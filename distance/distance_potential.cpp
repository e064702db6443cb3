/*
 * Turns pair counts into distance potentials and sums them over a structure. BuildRefState fills
 * refstate for the current Nres, and BuildKBP divides by it, so it must run first. calKBP then
 * reads the finished kbp table through sumPairPotential.
 */
#include "distance/distance_potential.hpp"

#include <cmath>

#include "distance/atom_types.hpp"
#include "distance/pair_sum.hpp"

namespace qv {

void BuildRefState(DistanceState& state) {
  state.refstate.assign(static_cast<std::size_t>(state.BIN), 0.0);
  for (std::int32_t b = 0; b < state.BIN; ++b) {
    // Midpoint of a bin 0.5 wide: b = 3 gives 1.75.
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

// Every entry depends only on countptr and refstate, so the loops run with
// the bin innermost, along the rows of both tables.
void BuildKBP(DistanceState& state) { BuildKBP(state, state.countptr); }

void BuildKBP(DistanceState& state, const IntTable3D& counts) {
  const std::size_t bins = static_cast<std::size_t>(state.BIN);
  const std::size_t last = bins - 1;
  // Only j >= i is visited, but both orders are written, since the pair sum looks types up in list
  // order. When i == j, N and L both double and the factor cancels.
  for (std::size_t i = 1; i <= kAtomTypes; ++i)
    for (std::size_t j = i; j <= kAtomTypes; ++j) {
      const std::int32_t* countsJI = counts.row(j, i);
      const std::int32_t* countsIJ = counts.row(i, j);
      double* potentialJI = state.kbp.row(j, i);
      double* potentialIJ = state.kbp.row(i, j);
      // 64-bit sums: two 32-bit counts may not add up within 32 bits.
      const std::int64_t L = std::int64_t{countsJI[last]} + countsIJ[last];
      for (std::size_t b = 0; b < bins; ++b) {
        const std::int32_t c1 = countsJI[b];
        const std::int32_t c2 = countsIJ[b];
        // Avoids log(0), and 0 / 0 for a pair without any counts.
        if (c1 == 0 && c2 == 0) {
          potentialJI[b] = 10.0;
          potentialIJ[b] = 10.0;
          continue;
        }
        const std::int64_t N = std::int64_t{c1} + c2;
        // With N = 20, L = 100 and refstate[last] / refstate[b] = 10, Q is 2 and the potential
        // about -0.69.
        const double Q =
            ((static_cast<double>(N) * state.refstate[last]) / static_cast<double>(L)) / state.refstate[b];
        potentialJI[b] = -std::log(Q);
        potentialIJ[b] = potentialJI[b];
      }
    }
}

// Adds onto the existing KBpotential, so repeated calls accumulate.
void calKBP(DistanceState& state, const AtomList& atoms) {
  state.KBpotential = sumPairPotential(state, atoms, state.KBpotential);
}

}  // namespace qv
