/*
 * Formats evaluations as tab-separated text: figureTable writes the tables' identity and the
 * header, then figureLines adds each program's target rows and its summary row. All rows must keep
 * the header's ten columns in the same order.
 */
#include "evaluation/figure_table.hpp"

#include <cmath>
#include <cstdio>

namespace qv {

namespace {

// An empty string still leaves its tabs in place, so later columns do not shift.
std::string fixed3(double value) {
  if (!std::isfinite(value)) return "";
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

std::string figureLines(const std::string& program, const Evaluation& evaluation) {
  std::string text;
  std::size_t decoys = 0;
  for (const TargetFigures& f : evaluation.targets) {
    // The fixed 1 fills the `targets` column, which holds the number of targets in the summary
    // row. A dash means the native could not be ranked, as distinct from "no".
    text += program + '\t' + f.target + "\t1\t" + std::to_string(f.decoys) + '\t' +
            (f.ranked() ? (f.nativeFirst ? "yes" : "no") : "-") + '\t' + fixed3(f.nativeZ) + '\t' +
            fixed3(f.pearson) + '\t' + fixed3(f.spearman) + '\t' + fixed3(f.bestPicked) + '\t' +
            fixed3(f.labelLost) + '\n';
    decoys += f.decoys;
  }
  // Here native_first is a ratio such as 7/10, over the ranked natives.
  return text + program + "\tall\t" + std::to_string(evaluation.targets.size()) + '\t' +
         std::to_string(decoys) + '\t' + std::to_string(evaluation.nativesFirst) + '/' +
         std::to_string(evaluation.natives) + '\t' + fixed3(evaluation.meanZ) + '\t' +
         fixed3(evaluation.meanPearson) + '\t' + fixed3(evaluation.meanSpearman) + '\t' +
         fixed3(evaluation.meanBestPicked) + '\t' + fixed3(evaluation.meanLabelLost) + '\n';
}

}  // namespace

std::string figureTable(const Tables& tables, const std::string& labelColumn,
                        const std::vector<std::pair<std::string, const Evaluation*>>& programs) {
  std::string text = "# count tables: " + tables.folder() + " (" + tables.foundAs() + "), fingerprint " +
                     tables.fingerprint() +
                     "\nprogram\ttarget\ttargets\tdecoys\tnative_first\tnative_z\tr_energy_" + labelColumn +
                     "\trho_" + labelColumn + "\tbest_picked\t" + labelColumn + "_lost\n";
  // The evaluations are borrowed: each pointer must be non-null and valid during the call.
  for (const auto& [program, evaluation] : programs) text += figureLines(program, *evaluation);
  return text;
}

}  // namespace qv
