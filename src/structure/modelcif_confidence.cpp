/*
 * Picks the first local pLDDT metric of the first block, numbers the models by first appearance
 * among the atoms, then sorts that metric's local rows into one result per model. Each result ends
 * with either residues or a note, never both.
 */
#include "structure/modelcif_confidence.hpp"

#include <algorithm>
#include <cmath>
#include <gemmi/cifdoc.hpp>
#include <gemmi/numb.hpp>
#include <map>
#include <string>

namespace qv {

namespace {

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::optional<std::vector<ResidueConfidences>> modelcifConfidence(gemmi::cif::Document& document) {
  namespace cif = gemmi::cif;
  if (document.blocks.empty()) return std::nullopt;
  cif::Block& block = document.blocks[0];
  // The first local pLDDT metric, and its scale.
  std::optional<std::string> metric;
  // Values are checked against top in the file's own scale, then multiplied by factor: 0.5 of a
  // 0-1 metric becomes 50.
  double factor = 1, top = 100;
  for (auto row : block.find("_ma_qa_metric.", {"id", "type", "?mode"})) {
    // Without a mode column, a metric counts as local.
    if (row.has(2) && lowered(cif::as_string(row[2])) != "local") continue;
    const std::string type = lowered(cif::as_string(row[1]));
    if (type != "plddt" && type != "plddt in [0,1]") continue;
    metric = cif::as_string(row[0]);
    if (type != "plddt") factor = 100, top = 1;
    break;
  }
  if (!metric) return std::nullopt;

  // Models in the order of their atoms; without model numbers, one.
  std::vector<std::string> models;
  for (const std::string& value : block.find_values("_atom_site.pdbx_PDB_model_num")) {
    const std::string model = cif::as_string(value);
    if (std::find(models.begin(), models.end(), model) == models.end()) models.push_back(model);
  }
  std::map<std::string, std::size_t> index;
  for (std::size_t m = 0; m < models.size(); ++m) index.emplace(models[m], m);
  // At least one entry, so that rows have a place when atoms carry no model numbers.
  std::vector<ResidueConfidences> read(std::max<std::size_t>(1, models.size()));

  for (auto row : block.find("_ma_qa_metric_local.", {"metric_id", "metric_value", "?model_id"})) {
    if (cif::as_string(row[0]) != *metric) continue;
    std::size_t m = 0;
    if (!models.empty()) {
      // Without a model_id column, rows go to the first model.
      const auto found = row.has(2) ? index.find(cif::as_string(row[2])) : index.end();
      if (row.has(2) && found == index.end()) continue;  // a model without atoms
      m = row.has(2) ? found->second : 0;
    }
    ResidueConfidences& model = read[m];
    // One bad value rejects the whole model; later rows must not refill it.
    if (!model.note.empty()) continue;
    const double value = cif::as_number(row[1]);
    // Written as a negation so that NaN, which as_number gives for text that is no number, fails
    // too.
    if (!(value >= 0 && value <= top)) {
      model.residues.clear();
      model.note = "no confidence: a pLDDT of " + cif::as_string(row[1]) +
                   " in ma_qa_metric_local lies outside 0-" +
                   (top == 1 ? std::string("1") : std::string("100"));
      continue;
    }
    model.residues.push_back(factor * value);
  }
  for (ResidueConfidences& model : read)
    if (model.residues.empty() && model.note.empty())
      model.note = "no confidence: ma_qa_metric_local lists no residue";
  return read;
}

}  // namespace qv
