// A predicted model's per-residue confidence as ModelCIF writes it: the
// local pLDDT metric of its quality tables (ma_qa_metric,
// ma_qa_metric_local), the predictor's own statement, needing no guess.
#pragma once

#include <optional>
#include <vector>

#include "structure/b_factor_confidence.hpp"

namespace gemmi::cif {
struct Document;
}

namespace qv {

// Per model, in the order the first data block's atom_site lists them (one
// model without pdbx_PDB_model_num), the pLDDT of each residue the local
// table lists for it, on the 0-100 scale (a metric of type "pLDDT in [0,1]"
// times 100). None when the block has no local pLDDT metric. A model with
// a value that is no number or lies outside the scale has no residues and
// a note. Reads the document without changing it.
std::optional<std::vector<ResidueConfidences>> modelcifConfidence(gemmi::cif::Document& document);

}  // namespace qv
