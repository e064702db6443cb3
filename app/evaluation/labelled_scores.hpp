// The models of a labelled decoy set scored with both programs, one energy
// per model and program, for their figures.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "qv/qv.hpp"

namespace qv {

// What a model's figures are made of: the program's total, the total per
// residue, or its z against the tables' natives.
enum class RankedBy { total, perResidue, z };

struct LabelledEnergies {
  // One per model; NaN where that program could not score it (or, by z, gave
  // it none).
  std::vector<double> calQV, calQVSCB4;
  std::size_t failed = 0;  // models that could not be scored
};

// The file of `model` in `folder`: the name as listed, or with ".gz" when
// only that file is there.
std::string modelPath(const std::string& folder, const std::string& model);

// Scores each file of `paths` (the models, in the label file's order) on
// `threads` workers (0: all cores), keeping of each score what `by` asks;
// `failure` (may be empty) is told, as it happens, each model that could not
// be scored and why.
LabelledEnergies scoreLabelledModels(
    const Tables& tables, const std::vector<std::string>& paths, std::size_t threads, const Options& options,
    const std::function<void(std::size_t index, const std::string& why)>& failure,
    RankedBy by = RankedBy::total);

}  // namespace qv
