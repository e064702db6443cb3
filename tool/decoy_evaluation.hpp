// How well energies tell native structures from their decoys: per target,
// whether the native scores lowest, its Z-score against the decoys, and the
// correlation of energy with a quality label.
#pragma once

#include <istream>
#include <map>
#include <string>
#include <vector>

namespace qv {

struct LabelledModel {
  std::string model;   // file name as listed
  std::string target;  // "" when the label file has no target column
  bool native = false;
  double label = 0;  // tm_score, rmsd or the column asked for
};

// Reads a tab-separated label file with a header. Columns: `model`
// (required), `target` and `native` (optional; without `native`, a model
// whose label is 0 for rmsd or 1 for tm_score is the native), and the label
// column: `labelColumn` if given, else tm_score, else rmsd. Throws
// std::runtime_error naming the line of a malformed row.
std::vector<LabelledModel> readLabels(std::istream& in, const std::string& labelColumn,
                                      std::string& usedColumn);

struct TargetFigures {
  std::string target;
  std::size_t decoys = 0;
  bool hasNative = false;
  bool nativeFirst = false;  // native strictly below every decoy
  double nativeZ = 0;        // (E native - mean E decoys) / sd E decoys (population sd)
  double pearson = 0;        // r of energy against label over the decoys
};

struct Evaluation {
  std::vector<TargetFigures> targets;
  std::size_t natives = 0, nativesFirst = 0;
  double meanZ = 0, meanPearson = 0;
};

// `energies` has one value per model (NaN for a model that could not be
// scored, which is left out).
Evaluation evaluate(const std::vector<LabelledModel>& models, const std::vector<double>& energies);

double pearson(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace qv
