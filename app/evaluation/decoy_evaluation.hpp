// How well energies tell native structures from their decoys, and rank the
// decoys: per target, whether the native scores lowest, its Z-score against
// the decoys, the correlation of energy with a quality label, and how well
// the energy orders the decoys by that label and picks the best of them.
#pragma once

#include <cmath>
#include <istream>
#include <map>
#include <string>
#include <vector>

namespace qv {

struct LabelledModel {
  std::string model;   // file name as listed
  std::string target;  // "" when the label file has no target column
  bool native = false;
  bool nativeByLabel = false;  // native by its perfect label, for want of a native column
  double label = 0;            // tm_score, rmsd or the column asked for
};

// Reads a tab-separated label file with a header. Columns: `model`
// (required), `target` and `native` (optional), and the label column:
// `labelColumn` if given, else tm_score, else rmsd. Without a `native`
// column there are no natives, unless `nativesFromLabels`: then a model whose
// label is the perfect one (tm_score 1, rmsd 0) is its target's native; a
// perfect prediction would pass for one, so it is never the default. Throws
// InputError naming the line of a malformed row or a target with two
// natives, Error for a rule asked of a label without a perfect value.
std::vector<LabelledModel> readLabels(std::istream& in, const std::string& labelColumn,
                                      std::string& usedColumn, bool nativesFromLabels = false);

// A figure that cannot be computed (no native, no decoys, decoys all of one
// energy, fewer than two decoys for r) is NaN.
struct TargetFigures {
  std::string target;
  std::size_t decoys = 0;
  bool hasNative = false;    // the target has a native and it was scored
  bool nativeFirst = false;  // native strictly below every decoy; only when ranked()
  double nativeZ = NAN;      // (E native - mean E decoys) / sd E decoys (population sd)
  double pearson = NAN;      // r of energy against label over the decoys
  // Over the decoys, lowest energy ranked first: Spearman's rho of that
  // ranking against the label's (ties at their mean rank; positive when the
  // energy orders the decoys as the label does); the share of the decoys
  // tied for lowest energy that are the best by label; and how much worse by
  // label they are than the best, on average. NaN for fewer than two decoys.
  double spearman = NAN, bestPicked = NAN, labelLost = NAN;

  // Whether the native could be ranked: it and at least one decoy scored.
  bool ranked() const { return hasNative && decoys > 0; }
};

struct Evaluation {
  std::vector<TargetFigures> targets;
  std::size_t natives = 0, nativesFirst = 0;  // over the targets whose native was ranked
  double meanZ = NAN, meanPearson = NAN;      // over the targets where the figure is a number
  double meanSpearman = NAN, meanBestPicked = NAN, meanLabelLost = NAN;  // likewise
};

// Whether a greater value of the label column `column` means a better model:
// for every label but rmsd.
bool higherIsBetter(const std::string& column);

// `energies` has one value per model (NaN for a model that could not be
// scored, which is left out); `higherBetter` tells which way the labels run.
Evaluation evaluate(const std::vector<LabelledModel>& models, const std::vector<double>& energies,
                    bool higherBetter = true);

// NaN for fewer than two points or values all alike on either side.
double pearson(const std::vector<double>& a, const std::vector<double>& b);

// Ranks from 1, values that tie sharing their mean rank.
std::vector<double> ranks(const std::vector<double>& values);

// Spearman's rho: Pearson's r of the ranks.
double spearman(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace qv
