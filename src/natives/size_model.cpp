/*
 * Fits a straight line of energy per residue against the log of residue count, then scores a
 * structure by its distance from that line in units of the natives' scatter. fitSizeModel first
 * fixes the size limits from the sorted logs, then fits the line to the clamped values, and takes
 * the spread from what the line leaves over. The SizeModel methods clamp in the same way, so a
 * prediction stays within the range the line was fitted on.
 */
#include "natives/size_model.hpp"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Percentile of sorted values, nearest rank.
double percentile(const std::vector<double>& sorted, double q) {
  // Needs at least one value, since size() - 1 would wrap on none. With 31 values, q = 0.01 gives
  // 0.3 and so index 0, the smallest; with 301 it gives index 3.
  const double at = q * static_cast<double>(sorted.size() - 1);
  return sorted[static_cast<std::size_t>(std::lround(at))];
}

// Takes a copy because nth_element reorders it. For an even count the lower middle value is the
// largest of those left of `half`. Needs at least one value.
double median(std::vector<double> values) {
  const std::size_t half = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half), values.end());
  const double upper = values[half];
  if (values.size() % 2 == 1) return upper;
  return (*std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half)) + upper) / 2;
}

// Normal-consistent median absolute deviation from zero.
double robustScale(const std::vector<double>& residuals) {
  std::vector<double> absolute(residuals.size());
  std::transform(residuals.begin(), residuals.end(), absolute.begin(), [](double r) { return std::fabs(r); });
  return 1.4826 * median(std::move(absolute));
}

struct Line {
  double intercept = 0, slope = 0;
  double at(double x) const { return intercept + slope * x; }
};

Line weightedLine(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& w) {
  double sw = 0, sx = 0, sy = 0;
  for (std::size_t i = 0; i < x.size(); ++i) sw += w[i], sx += w[i] * x[i], sy += w[i] * y[i];
  if (!(sw > 0)) return {};
  const double mx = sx / sw, my = sy / sw;
  double sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < x.size(); ++i)
    sxx += w[i] * (x[i] - mx) * (x[i] - mx), sxy += w[i] * (x[i] - mx) * (y[i] - my);
  // All at one size: no slope to be had.
  const double slope = sxx > 1e-12 * sw ? sxy / sxx : 0;
  // Puts the line through the weighted mean point, so a zero slope gives the weighted mean of y.
  return {my - slope * mx, slope};
}

// A straight line by iteratively reweighted least squares with Tukey's
// biweight (c = 4.685 robust scales): natives far from the bulk (a damaged
// entry, an odd complex) lose their pull instead of bending the line.
Line robustLine(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<double> w(x.size(), 1.0), residuals(x.size());
  Line line = weightedLine(x, y, w);
  for (int iteration = 0; iteration < 50; ++iteration) {
    for (std::size_t i = 0; i < x.size(); ++i) residuals[i] = y[i] - line.at(x[i]);
    const double scale = robustScale(residuals);
    // Over half the points lie exactly on the line; dividing by a zero scale would give weights
    // that are not numbers.
    if (!(scale > 0)) break;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double u = residuals[i] / (4.685 * scale);
      // Weight falls smoothly from 1 on the line to 0 at the cutoff: u = 0.5 gives 0.75 * 0.75 =
      // 0.5625.
      w[i] = std::fabs(u) < 1 ? (1 - u * u) * (1 - u * u) : 0;
    }
    const Line next = weightedLine(x, y, w);
    const bool settled = std::fabs(next.intercept - line.intercept) + std::fabs(next.slope - line.slope) <
                         1e-12 * (1 + std::fabs(line.intercept));
    line = next;
    if (settled) break;
  }
  return line;
}

}  // namespace

double SizeModel::x(double residues) const {
  // Counts below 1 are taken as 1, which keeps the logarithm finite.
  return std::clamp(std::log(std::max(residues, 1.0)), xLow, xHigh);
}

double SizeModel::expectedPerResidue(double residues) const {
  return meanIntercept + meanSlope * x(residues);
}

double SizeModel::z(std::int32_t Nres, double total) const {
  const double N = std::max<double>(Nres, 1);
  return (total / N - expectedPerResidue(N)) / spread;
}

std::optional<SizeModel> fitSizeModel(const std::vector<std::int32_t>& Nres,
                                      const std::vector<double>& totals) {
  std::vector<double> x, e;
  // `totals` must be at least as long as `Nres`; entries without residues or a finite energy are
  // dropped.
  for (std::size_t i = 0; i < Nres.size(); ++i)
    if (Nres[i] > 0 && std::isfinite(totals[i]))
      x.push_back(std::log(static_cast<double>(Nres[i]))), e.push_back(totals[i] / Nres[i]);
  if (x.empty()) return std::nullopt;
  SizeModel model;
  model.natives = x.size();
  std::vector<double> sorted = x;
  std::sort(sorted.begin(), sorted.end());
  model.xLow = percentile(sorted, 0.01);
  model.xHigh = percentile(sorted, 0.99);
  for (double& v : x) v = std::clamp(v, model.xLow, model.xHigh);

  const Line mean = robustLine(x, e);
  model.meanIntercept = mean.intercept, model.meanSlope = mean.slope;
  std::vector<double> residuals(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) residuals[i] = e[i] - mean.at(x[i]);
  model.spread = std::max(robustScale(residuals), kMinSpread);
  return model;
}

}  // namespace qv
