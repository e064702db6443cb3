/*
 * Turns a structure file or a buffer into one text of PDB records plus the spans of its models,
 * and reads checked atoms from it. Both loaders get the decompressed text and hand it to prepared,
 * which converts mmCIF and then records the spans. readModel later parses one span and refuses
 * unusable coordinates before the caller sees any atoms.
 */
#include "structure/structure_file.hpp"

#include <cmath>
#include <cstdio>

#include "structure/mmcif_records.hpp"
#include "structure/modelcif_confidence.hpp"

namespace qv {

namespace {

// Eight columns hold no more digits than this; beyond it a coordinate is
// written with an exponent, which no structure writer does.
constexpr double kLargestCoordinate = 1e8;

std::string trimmed(const char* field) {
  std::string text(field);
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

void checkCoordinates(const AtomList& atoms, const std::string& name) {
  for (const PDBAtom& atom : atoms)
    for (const auto& [axis, value] : {std::pair{"x", atom.x}, {"y", atom.y}, {"z", atom.z}}) {
      // NaN and infinities fail isfinite; the limit itself is refused too, so 1e8 throws while
      // 99999999 passes.
      if (std::isfinite(value) && std::fabs(value) < kLargestCoordinate) continue;
      char number[32];
      std::snprintf(number, sizeof number, "%g", value);
      std::string where;
      // Blank fields are left out with their space: an atom CA of LEU 50 with insertion code B and
      // no chain reads "CA LEU 50B".
      for (const std::string& part : {trimmed(atom.atomname), trimmed(atom.resname), trimmed(atom.chain),
                                      std::to_string(atom.resSeq) + trimmed(atom.icode)})
        if (!part.empty()) where += (where.empty() ? "" : " ") + part;
      throw InputError("Unusable coordinate: " + std::string(axis) + " = " + number + " of atom " +
                       std::to_string(atom.serial) + " (" + where + ") in " + name +
                       "; a coordinate must be a finite number below 1e8 in magnitude");
    }
}

namespace {

StructureFile prepared(std::string contents, const std::string& name, const LoadOptions& options) {
  StructureFile file;
  file.name = name;
  file.text = std::move(contents);
  if (isMmcifText(file.text)) {
    file.mmcif = true;
    // Chain names and quality tables are collected only on request, but confidences are taken
    // whenever modelcifConfidence finds them.
    file.text = mmcifAsPdbRecords(
        file.text, name, options.allModels, options.chainNames ? &file.chainNames : nullptr,
        options.chainNames ? &file.quality : nullptr, [&file](gemmi::cif::Document& document) {
          if (auto read = modelcifConfidence(document)) file.qaConfidence = std::move(*read);
        });
  }
  // Taken only after the conversion, which replaces file.text and would leave an earlier view
  // dangling.
  const std::string_view text(file.text);
  if (options.allModels) {
    // Spans are kept as offsets, not views, so they stay right when the StructureFile is moved or
    // copied. In a text of 1000 characters with its one ENDMDL at 400 and atoms after it, they are
    // (0, 400) and (400, 600).
    for (const std::string_view model : pdbModels(text))
      file.modelSpans.emplace_back(static_cast<std::size_t>(model.data() - text.data()), model.size());
  } else {
    // The reader of the first model stops at the first ENDMDL by itself.
    file.modelSpans.emplace_back(0, text.size());
  }
  return file;
}

}  // namespace

AtomList StructureFile::readModel(std::size_t k, RecordFilter filter, std::int32_t& Nres) const {
  // `k` is passed along with the part because a part after the first begins with an ENDMDL line
  // and must be read as a second model. A `k` of 0 or beyond modelCount() throws std::out_of_range
  // from model().
  AtomList atoms = readModelPart(model(k), k, filter, Nres);
  checkCoordinates(atoms, name);
  return atoms;
}

StructureFile loadStructureFile(const std::string& path, const LoadOptions& options) {
  return prepared(readStructureText(path, options.maxBytes), path, options);
}

StructureFile loadStructureFromMemory(std::string_view contents, const std::string& name,
                                      const LoadOptions& options) {
  return prepared(structureTextFromMemory(contents, name, options.maxBytes), name, options);
}

}  // namespace qv
