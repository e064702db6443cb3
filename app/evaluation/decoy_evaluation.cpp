/*
 * Turns a label table into models and measures, target by target, how well a list of energies
 * agrees with the labels. readLabels produces the models; the caller scores them and passes
 * evaluate one energy per model at the same index, which is the only link between the two.
 * evaluate splits each target into its native and its decoys, takes the figures from the
 * correlation and ranking helpers, and averages them over the targets. NaN marks a missing energy
 * or figure throughout: such energies are left out first, and such figures are kept out of the
 * means.
 */
#include "evaluation/decoy_evaluation.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "qv/error.hpp"

namespace qv {

namespace {

// Empty fields are kept so that later columns stay in place: "a", two tabs and "b" give three
// fields. Even an empty line gives one empty field.
std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', begin);
    fields.push_back(line.substr(begin, tab == std::string::npos ? std::string::npos : tab - begin));
    if (tab == std::string::npos) break;
    begin = tab + 1;
  }
  // getline removes only the newline. The carriage return of a Windows line would otherwise cling
  // to the last column's name or number.
  if (!fields.empty() && !fields.back().empty() && fields.back().back() == '\r') fields.back().pop_back();
  return fields;
}

// The first match wins. -1 for an absent column is what readLabels tests for and what keeps it out
// of the `needed` maximum.
int columnOf(const std::vector<std::string>& header, const std::string& name) {
  const auto it = std::find(header.begin(), header.end(), name);
  return it == header.end() ? -1 : static_cast<int>(it - header.begin());
}

// The whole field must be a number: from_chars stops at the first character it cannot use, so
// "0.5x" is refused by the end test. It also takes no leading blank or plus sign, and ignores the
// locale.
double number(const std::string& text, std::size_t line) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // NaN or infinity would rank nowhere: the ranks' sort needs numbers that compare.
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value))
    throw InputError("label file line " + std::to_string(line) + ": not a finite number: '" + text + "'");
  return value;
}

}  // namespace

std::vector<LabelledModel> readLabels(std::istream& in, const std::string& labelColumn,
                                      std::string& usedColumn, bool nativesFromLabels) {
  std::string line;
  if (!std::getline(in, line)) throw InputError("label file is empty");
  // An editor's UTF-8 byte order mark would be read as part of the first column's name.
  if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
  const std::vector<std::string> header = splitTabs(line);
  const int model = columnOf(header, "model"), target = columnOf(header, "target"),
            native = columnOf(header, "native");
  usedColumn = labelColumn;
  // Falls to rmsd even if that column is absent too; the error below then names rmsd. The choice
  // goes back to the caller through `usedColumn`.
  if (usedColumn.empty()) usedColumn = columnOf(header, "tm_score") >= 0 ? "tm_score" : "rmsd";
  const int label = columnOf(header, usedColumn);
  // Naming the columns found shows a wrong separator or a misspelt name at once.
  std::string found;
  for (const std::string& name : header) found += (found.empty() ? "'" : ", '") + name + "'";
  if (model < 0 || label < 0)
    throw InputError("label file has no '" + std::string(model < 0 ? "model" : usedColumn) +
                     "' column; its columns are " + found);
  // A native column takes precedence: with one present, nativesFromLabels has no effect.
  const bool byLabel = native < 0 && nativesFromLabels;
  if (byLabel && usedColumn != "rmsd" && usedColumn != "tm_score")
    throw Error("natives from labels: the perfect value of '" + usedColumn +
                "' is not known (tm_score 1 and rmsd 0 are)");
  // Read only when byLabel holds, and the check above has then limited the column to rmsd or
  // tm_score.
  const double nativeLabel = usedColumn == "rmsd" ? 0.0 : 1.0;
  std::map<std::string, std::string> nativeOf;  // target -> its native model
  std::vector<LabelledModel> models;
  for (std::size_t number_ = 2; std::getline(in, line); ++number_) {
    if (line.empty() || line == "\r") continue;
    const std::vector<std::string> fields = splitTabs(line);
    // Absent columns are -1 and do not raise the maximum. With model at 0 and the label at 3 a row
    // needs at least 4 fields; extra ones are ignored.
    const int needed = std::max({model, target, native, label});
    if (static_cast<int>(fields.size()) <= needed)
      throw InputError("label file line " + std::to_string(number_) + ": too few columns");
    LabelledModel entry;
    entry.model = fields[static_cast<std::size_t>(model)];
    if (target >= 0) entry.target = fields[static_cast<std::size_t>(target)];
    entry.label = number(fields[static_cast<std::size_t>(label)], number_);
    // In a native column any number but 0 means native. By label the match is exact, so a tm_score
    // of 0.9999 stays a decoy.
    entry.native = native >= 0 ? number(fields[static_cast<std::size_t>(native)], number_) != 0
                               : byLabel && entry.label == nativeLabel;
    entry.nativeByLabel = entry.native && byLabel;
    // emplace keeps the first native of a target and reports false for a second. Without a target
    // column every model shares the target "", so the whole file may hold one native.
    if (entry.native && !nativeOf.emplace(entry.target, entry.model).second)
      throw InputError("label file line " + std::to_string(number_) + ": " + entry.model +
                       " is a second native of " +
                       (entry.target.empty() ? std::string("the models") : "target " + entry.target) +
                       " (after " + nativeOf[entry.target] + ")");
    models.push_back(std::move(entry));
  }
  return models;
}

// Two passes, means first and then the sums of products. For 1, 2, 3 against 2, 4, 6 the sums are
// 4, 2 and 8, so r = 4 / sqrt(16) = 1. `b` must be as long as `a`, whose size sets the loop.
double pearson(const std::vector<double>& a, const std::vector<double>& b) {
  const std::size_t n = a.size();
  if (n < 2) return NAN;
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < n; ++i) ma += a[i], mb += b[i];
  ma /= static_cast<double>(n), mb /= static_cast<double>(n);
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  // Written as a negation so that a NaN sum is caught as well as zero.
  if (!(saa > 0) || !(sbb > 0)) return NAN;
  const double r = sab / std::sqrt(saa * sbb);
  // The product of two tiny or huge sums can underflow or overflow, so the quotient is tested too.
  return std::isfinite(r) ? r : NAN;
}

// Sorts indices rather than values, so each rank can be put back at its value's place. For 5, 3,
// 5, 1 the order is 3, 1, 0, 2; the two fives hold positions 2 and 3 and both get (2 + 3) / 2 + 1
// = 3.5. NaN must be kept out, as it breaks the ordering the sort relies on.
std::vector<double> ranks(const std::vector<double>& values) {
  std::vector<std::size_t> order(values.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
  std::vector<double> out(values.size());
  for (std::size_t i = 0, j = 0; i < order.size(); i = j + 1) {
    // Moves j to the last position of the run of equal values that starts at i; the outer loop
    // resumes after it.
    for (j = i; j + 1 < order.size() && values[order[j + 1]] == values[order[i]];) ++j;
    for (std::size_t k = i; k <= j; ++k) out[order[k]] = static_cast<double>(i + j) / 2 + 1;
  }
  return out;
}

double spearman(const std::vector<double>& a, const std::vector<double>& b) {
  return pearson(ranks(a), ranks(b));
}

bool higherIsBetter(const std::string& column) { return column != "rmsd"; }

namespace {

// The ranking figures of one target's decoys (TargetFigures).
void rankingFigures(TargetFigures& figures, const std::vector<double>& energies,
                    const std::vector<double>& labels, bool higherBetter) {
  if (energies.size() < 2) return;
  // Both sides turned so that greater is better: the pick is the greatest.
  std::vector<double> byEnergy, goodness;
  for (std::size_t i = 0; i < energies.size(); ++i) {
    byEnergy.push_back(-energies[i]);
    goodness.push_back(higherBetter ? labels[i] : -labels[i]);
  }
  figures.spearman = spearman(byEnergy, goodness);
  const double top = *std::max_element(byEnergy.begin(), byEnergy.end());
  const double best = *std::max_element(goodness.begin(), goodness.end());
  // Decoys that tie for the pick share it, so a constant energy earns no luck.
  double tied = 0, picked = 0, lost = 0;
  for (std::size_t i = 0; i < byEnergy.size(); ++i)
    if (byEnergy[i] == top) {
      ++tied;
      picked += goodness[i] == best ? 1 : 0;
      lost += best - goodness[i];
    }
  figures.bestPicked = picked / tied;
  figures.labelLost = lost / tied;
}

// The mean of the values that are numbers; NaN without one.
double meanOfNumbers(const std::vector<TargetFigures>& targets, double TargetFigures::*figure) {
  double sum = 0;
  std::size_t count = 0;
  for (const TargetFigures& target : targets)
    if (!std::isnan(target.*figure)) sum += target.*figure, ++count;
  return count ? sum / static_cast<double>(count) : NAN;
}

}  // namespace

Evaluation evaluate(const std::vector<LabelledModel>& models, const std::vector<double>& energies,
                    bool higherBetter) {
  // Targets in the order they first appear.
  std::vector<std::string> order;
  // The map sorts its targets by name, hence the separate `order` for the sequence of the results.
  std::map<std::string, std::vector<std::size_t>> members;
  for (std::size_t i = 0; i < models.size(); ++i) {
    if (!members.count(models[i].target)) order.push_back(models[i].target);
    members[models[i].target].push_back(i);
  }
  Evaluation evaluation;
  double sumZ = 0, sumR = 0;
  std::size_t withZ = 0, withR = 0;
  for (const std::string& target : order) {
    TargetFigures figures;
    figures.target = target;
    double nativeEnergy = NAN;
    std::vector<double> decoyEnergies, decoyLabels;
    for (const std::size_t i : members[target]) {
      // An unscored native leaves hasNative false, so its target is not ranked, though its decoys
      // still give correlations.
      if (std::isnan(energies[i])) continue;
      if (models[i].native) {
        figures.hasNative = true;
        nativeEnergy = energies[i];
      } else {
        decoyEnergies.push_back(energies[i]);
        decoyLabels.push_back(models[i].label);
      }
    }
    figures.decoys = decoyEnergies.size();
    // Takes the energies as they are: where a higher label is better, a good energy gives a
    // negative r here but a positive Spearman figure.
    figures.pearson = pearson(decoyEnergies, decoyLabels);
    rankingFigures(figures, decoyEnergies, decoyLabels, higherBetter);
    if (!std::isnan(figures.pearson)) sumR += figures.pearson, ++withR;
    // ranked() guarantees at least one decoy, which min_element and the divisions below need.
    if (figures.ranked()) {
      ++evaluation.natives;
      figures.nativeFirst = nativeEnergy < *std::min_element(decoyEnergies.begin(), decoyEnergies.end());
      evaluation.nativesFirst += figures.nativeFirst ? 1 : 0;
      double mean = 0;
      for (const double e : decoyEnergies) mean += e;
      mean /= static_cast<double>(decoyEnergies.size());
      double variance = 0;
      for (const double e : decoyEnergies) variance += (e - mean) * (e - mean);
      variance /= static_cast<double>(decoyEnergies.size());
      // A native at -10 against decoys at -6 and -4 has mean -5, variance 1 and z = -5. A lone
      // decoy has variance 0, so z is not finite: the target counts in `natives` but not in meanZ.
      const double z = (nativeEnergy - mean) / std::sqrt(variance);
      if (std::isfinite(z)) figures.nativeZ = z, sumZ += z, ++withZ;
    }
    evaluation.targets.push_back(figures);
  }
  evaluation.meanZ = withZ ? sumZ / static_cast<double>(withZ) : NAN;
  evaluation.meanPearson = withR ? sumR / static_cast<double>(withR) : NAN;
  evaluation.meanSpearman = meanOfNumbers(evaluation.targets, &TargetFigures::spearman);
  evaluation.meanBestPicked = meanOfNumbers(evaluation.targets, &TargetFigures::bestPicked);
  evaluation.meanLabelLost = meanOfNumbers(evaluation.targets, &TargetFigures::labelLost);
  return evaluation;
}

}  // namespace qv
