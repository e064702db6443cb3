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

// Whether a text is mmCIF: its first word, after blank lines and # comments,
// opens a data block ("data_...").
bool isMmcifText(std::string_view text);

// The atom records of the first model of an mmCIF text (every model with
// `allModels`), each model ended by an ENDMDL line. `name` names the text in
// messages. With `chainNames`, the whole chain ID of each atom record
// (where the record holds its first character) is added to it, a list per
// model. Throws InputError for a text gemmi cannot read and for a value the
// record columns cannot hold. `readDocument`, when given, is shown the
// whole document as read, before the records are made from part of it.
std::string mmcifAsPdbRecords(std::string_view text, const std::string& name, bool allModels,
                              std::vector<std::vector<std::string>>* chainNames = nullptr,
                              const std::function<void(gemmi::cif::Document&)>& readDocument = {});

}  // namespace qv
