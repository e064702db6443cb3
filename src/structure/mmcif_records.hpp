// mmCIF files turned into the fixed-column atom records of a PDB file written
// from the same structure, so that the structure reader takes from them
// exactly what it takes from that PDB file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gemmi::cif {
struct Document;
}

namespace qv {

// The quality tables of ModelCIF that an mmCIF file had of its own for one
// model (a predictor's pLDDT, say), its local values tied to the first atom
// of their residue, so that they can be written again beside ours.
struct MmcifQuality {
  struct Metric {
    std::string name, description, type, mode;
  };
  struct Value {
    std::size_t metric = 0;  // in `metrics`
    std::size_t atom = 0;    // of the model's atom records, in order; unused for a global value
    std::string value;
  };
  std::vector<Metric> metrics;
  std::vector<Value> globals, locals;
};

// Whether a text is mmCIF: its first word, after blank lines and # comments,
// opens a data block ("data_...").
bool isMmcifText(std::string_view text);

// The atom records of the first model of an mmCIF text (every model with
// `allModels`) in the file's order of _atom_site, a TER line where the
// author's or the label chain ID changes, each model ended by an ENDMDL
// line. `name` names the text in messages. With `chainNames`, the whole
// chain ID of each atom record (where the record holds its first character)
// is added to it, a list per model. Throws InputError for a text gemmi
// cannot read and for a value the record columns cannot hold.
// With `quality`, the file's own quality tables are added to it, one per
// model. `readDocument`, when given, is shown the whole document as read,
// before the records are made from part of it.
std::string mmcifAsPdbRecords(std::string_view text, const std::string& name, bool allModels,
                              std::vector<std::vector<std::string>>* chainNames = nullptr,
                              std::vector<MmcifQuality>* quality = nullptr,
                              const std::function<void(gemmi::cif::Document&)>& readDocument = {});

}  // namespace qv
