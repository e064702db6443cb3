// How the energy of native structures depends on their size, and the z-score
// of a structure against natives of its size: negative is at least as
// favourable as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

// Energy per residue e = E / N against x = ln N, with x held within
// [xLow, xHigh] (the 1st and 99th percentiles of the natives' ln N), so that
// sizes where natives are few or none take the values of the nearest
// well-sampled size instead of an extrapolation:
//   expected e(N) = meanIntercept + meanSlope * x
//   z             = (E / N - expected e(N)) / spread
// The line is a robust fit (Tukey's biweight), and the spread the robust
// scale (1.4826 x median absolute deviation) of the natives about it, never
// below kMinSpread. The spread of natives' energy per residue changes little
// with size over the bulk of them, and a spread that shrinks with size makes
// z of large and small structures less comparable.
struct SizeModel {
  std::size_t natives = 0;  // natives the model was fitted to
  double xLow = 0, xHigh = 0;
  double meanIntercept = 0, meanSlope = 0;
  double spread = 1;  // kcal/mol per residue

  double x(double residues) const;
  double expectedPerResidue(double residues) const;
  double z(std::int32_t Nres, double total) const;
};

// The smallest spread a model may have, kcal/mol per residue: a reference of
// one native, or of a few alike, has no spread of its own.
inline constexpr double kMinSpread = 1.0;

// Fits a model to (residue count, energy) pairs; nullopt when there are none.
std::optional<SizeModel> fitSizeModel(const std::vector<std::int32_t>& Nres,
                                      const std::vector<double>& totals);

// The models of both programs; none for a program no native was scored by.
struct NativeSizeModels {
  std::optional<SizeModel> calQV, calQVSCB4;
};

}  // namespace qv
