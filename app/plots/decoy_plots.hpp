// Pictures of decoy discrimination: for each target, the energy of every
// model against its quality label with the native marked, and an overview
// of every target's native Z-score and correlation.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "evaluation/decoy_evaluation.hpp"

namespace qv {

// One program's energies of the models (NaN where none) and its figures.
struct ProgramEvaluation {
  std::string program;
  std::vector<double> energies;
  Evaluation evaluation;
};

// The SVG of one target: a panel per program, the target's figures in the
// titles. `labelColumn` names the x axis (tm_score, rmsd...).
std::string targetSvg(const std::string& target, const std::vector<LabelledModel>& models,
                      const std::vector<ProgramEvaluation>& programs, const std::string& labelColumn);

// The SVG of every target's native Z-score and r, by program.
std::string overviewSvg(const std::vector<ProgramEvaluation>& programs, const std::string& labelColumn);

// Longest stem of a plot's file name: with ".svg", a number for a name taken
// and the temporary file's dot and suffix it stays well below the 255 bytes
// a file name may have.
constexpr std::size_t kMaxPlotBaseName = 180;

// A file name for a target's plot that is safe in any folder and unlike any
// in `taken` (to which it is added; put overview.svg there first): characters other than letters, digits,
// '.', '-' and '_' become '_', a longer name than kMaxPlotBaseName keeps its
// start and ends in a hash of the whole target name, and a name already taken
// gets a number.
std::string targetPlotFileName(const std::string& target, std::set<std::string>& taken);

}  // namespace qv
