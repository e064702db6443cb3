#include "distance/distance_potential.hpp"

#include <cmath>
#include <vector>

#include "distance/atom_types.hpp"
#include "distance/pair_sum.hpp"

namespace qv {

// The terms are taken for every sequence separation n in turn, each bin's sum
// growing in increasing n as before; what depends on n alone is worked out
// once for all bins.
void BuildRefState(DistanceState& state) {
  const std::size_t bins = static_cast<std::size_t>(state.BIN);
  state.refstate.assign(bins, 0.0);
  std::vector<double> r(bins), rr(bins), numerator(bins);
  for (std::size_t b = 0; b < bins; ++b) {
    r[b] = 0.5 * static_cast<double>(b) + 0.25;
    rr[b] = r[b] * r[b];
    numerator[b] = (r[b] * (-1.5)) * r[b];
  }
  for (std::int32_t n = 1; n < state.Nres; ++n) {
    const double q = 1.0 / n;
    const double scale = std::sqrt(q) * q;
    const double denominator = n * kChainParameter;
    for (std::size_t b = 0; b < bins; ++b) {
      const double prefactor = scale * rr[b];
      const double exponent = numerator[b] / denominator;
      state.refstate[b] = state.refstate[b] + std::exp(exponent) * prefactor;
    }
  }
}

namespace {

// Q of BuildKBP's formula for one entry, whose value is -log(Q), or 10 when
// both counts are 0: c1 = counts(j, i, b), c2 = counts(i, j, b), L from the
// last bin. Two counts (each below 2^31) may not add up within 32 bits; their
// sum in doubles is exact, the value of their 64-bit sum, and converts with
// the instructions of every x86-64 where a 64-bit integer would not.
inline double ratio(std::int32_t c1, std::int32_t c2, std::int64_t L, double refLast, double refBin) {
  const double N = static_cast<double>(c1) + static_cast<double>(c2);
  return ((N * refLast) / static_cast<double>(L)) / refBin;
}

// kbp for the pairs of types marked in `types` whose lower type is within
// [firstI, endI). Every entry depends only on the counts and refstate, so the
// loops run with the bin innermost, along the rows of both tables.
void buildPairs(DistanceState& state, const IntTable3D& counts, const bool (&types)[kTypeSlots],
                std::size_t firstI = 1, std::size_t endI = kAtomTypes + 1) {
  const std::size_t bins = static_cast<std::size_t>(state.BIN);
  const std::size_t last = bins - 1;
  const double refLast = state.refstate[last];
  std::vector<double> quotient(bins);
  for (std::size_t i = firstI; i < endI; ++i)
    for (std::size_t j = i; j <= kAtomTypes; ++j) {
      if (!types[i] || !types[j]) continue;
      const std::int32_t* countsJI = counts.row(j, i);
      const std::int32_t* countsIJ = counts.row(i, j);
      double* potentialJI = state.kbp.row(j, i);
      double* potentialIJ = state.kbp.row(i, j);
      const std::int64_t L = std::int64_t{countsJI[last]} + countsIJ[last];
      // The quotients of a row first, a vector of bins at a time (each
      // operation rounded as alone), then their logarithms.
      for (std::size_t b = 0; b < bins; ++b)
        quotient[b] = ratio(countsJI[b], countsIJ[b], L, refLast, state.refstate[b]);
      for (std::size_t b = 0; b < bins; ++b) {
        potentialJI[b] = countsJI[b] == 0 && countsIJ[b] == 0 ? 10.0 : -std::log(quotient[b]);
        potentialIJ[b] = potentialJI[b];
      }
    }
}

// The types that occur among `atoms`.
void markTypes(const AtomList& atoms, bool (&types)[kTypeSlots]) {
  for (const PDBAtom& atom : atoms) {
    const std::int32_t type = atomtype(atom);
    if (type <= kAtomTypes) types[type] = true;
  }
}

}  // namespace

void BuildKBP(DistanceState& state, const IntTable3D& counts) {
  bool types[kTypeSlots];
  for (std::size_t t = 0; t < kTypeSlots; ++t) types[t] = t >= 1 && t <= kAtomTypes;
  buildPairs(state, counts, types);
}

void BuildKBP(DistanceState& state, const AtomList& atoms) {
  bool types[kTypeSlots] = {};
  markTypes(atoms, types);
  buildPairs(state, state.countptr, types);
}

// The lower types are split where the pairs they lead reach half of all.
void BuildKBPHalf(DistanceState& state, const AtomList& atoms, int half) {
  bool types[kTypeSlots] = {};
  markTypes(atoms, types);
  std::size_t present = 0;
  for (std::size_t t = 1; t <= kAtomTypes; ++t) present += types[t];
  const std::size_t pairs = present * (present + 1) / 2;
  std::size_t split = 1, led = 0, above = present;
  for (; split <= kAtomTypes && 2 * led < pairs; ++split)
    if (types[split]) led += above--;
  if (half == 0)
    buildPairs(state, state.countptr, types, 1, split);
  else
    buildPairs(state, state.countptr, types, split, kAtomTypes + 1);
}

void calKBP(DistanceState& state, const AtomList& atoms) {
  state.KBpotential = sumPairPotential(state, atoms, state.KBpotential);
}

}  // namespace qv
